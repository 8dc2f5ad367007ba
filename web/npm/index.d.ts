/** The bytes of a file: a Uint8Array, an ArrayBuffer or another view of one. */
export type FileBytes = Uint8Array | ArrayBuffer | ArrayBufferView;

/**
 * A file kept in an engine's memory (Engine.hold), or a result kept there
 * (brighten with `hold`): jobs take it without copying it in again.
 */
export class HeldFile {
  readonly length: number;
  /** The bytes where they lie: valid until the engine's next call. */
  view(): Uint8Array;
  /** Frees the memory; the file cannot be used after. */
  release(): void;
}

/** Bytes, or a file already held in the same engine. */
export type EngineInput = FileBytes | HeldFile;

/**
 * A file whose output would exceed both this many bytes (64 MiB) and 100
 * times its own length is refused: a few bytes of headers may declare
 * gigabytes. A file that holds its pixels always passes.
 */
export const MAX_OUTPUT_BYTES: number;

export interface LimitOption {
  /** The output limit of this call (default MAX_OUTPUT_BYTES); Infinity lifts it. */
  maxOutputBytes?: number;
}

export interface BrightnessOptions extends LimitOption {
  /** Percent of red, any 32-bit integer; 100 keeps it, 0 or less gives 0. */
  red?: number;
  green?: number;
  blue?: number;
  /** Accepted for older callers; messages name no file. */
  name?: string;
}


export interface Held {
  /** The BMP file as quindle-bmp writes it, in the engine until released. */
  file: HeldFile;
  warnings: string[];
}

export interface NameOption {
  /** The name the header report gives as its path (default "input.bmp"). */
  name?: string;
}

export interface DecodeOptions extends NameOption {
  /** Give the pixels where they lie in the engine: valid until its next call. */
  view?: boolean;
  /** Shrink a wider image to this many columns, keeping its shape (at least 1). */
  maxWidth?: number;
  /** Shrink a taller image to this many rows, keeping its shape (at least 1). */
  maxHeight?: number;
}

type ScaleMode = 'percent' | 'width' | 'height' | 'fit';
/** One mode with its amount; the others absent, as the engine refuses two. */
type OneScaleMode<Mode extends ScaleMode> = { [Key in Mode]: number } & { [Key in Exclude<ScaleMode, Mode>]?: never };

/** Exactly one of these picks the new size. */
export type ScaleSize = OneScaleMode<'percent'> | OneScaleMode<'width'> | OneScaleMode<'height'> | OneScaleMode<'fit'>;

export interface Written {
  /** The BMP file as quindle-bmp writes it. */
  bytes: Uint8Array;
  /** Things worth knowing that did not stop the job, such as a file cut short. */
  warnings: string[];
}

export interface Scaled extends Written {
  width: number;
  height: number;
}

export interface Decoded {
  /** Rows top to bottom, four bytes red, green, blue, 255 per pixel. */
  rgba: Uint8ClampedArray;
  width: number;
  height: number;
  warnings: string[];
}

/** The header report of `quindle-bmp info --json` for one file. */
export interface HeaderReport {
  path: string;
  loads: boolean;
  reason: string | null;
  depth?: number;
  width?: number;
  height?: number;
  [field: string]: unknown;
}

/** A job that did not end in a file; the message is the one quindle-bmp prints. */
export class QuindleError extends Error {
  /** "refused": not a BMP the reader accepts; "cannot-do": accepted, but the job cannot finish. */
  status: 'refused' | 'cannot-do';
}

/** Three whole percentages, as brighten takes them. */
export interface Percentages {
  red: number;
  green: number;
  blue: number;
}

export interface MeasureOptions {
  /** White patch: the share of the brightest pixels brought to white, in percent (default 1). */
  percentile?: number;
  /** A pixel from the top left whose colour, and the percentages making it grey, are given. */
  point?: { x: number; y: number } | null;
}

/** Each channel's levels over the decoded pixels; arrays hold red, green, blue. */
export interface Statistics {
  width: number;
  height: number;
  rowsPresent: number;
  rowsDeclared: number;
  cutShort: boolean;
  count: number;
  /** 768 bins: red's 256, then green's, then blue's. */
  histogram: Float64Array;
  least: number[];
  most: number[];
  mean: number[];
  grayWorld: Percentages;
  whitePatch: Percentages;
  point: Percentages | null;
  neutral: Percentages | null;
  warnings: string[];
}

/** One way of choosing the percentages: a method, a neutral point or a neutral colour. */
export interface BalanceOptions extends LimitOption {
  method?: 'gray-world' | 'white-patch';
  percentile?: number;
  neutral?: { x: number; y: number } | null;
  neutralColour?: Percentages | null;
}

/** One instance of the engine, with synchronous jobs. */
export class Engine {
  /** Whether this instance runs the SIMD128 build. */
  readonly simd: boolean;
  /** Copies a file into the engine once, for many jobs. */
  hold(input: FileBytes): HeldFile;
  /** Copies a Blob or File in piece by piece, never whole in JavaScript too. */
  holdBlob(blob: Blob, options?: { onProgress?: (done: number, total: number) => void }): Promise<HeldFile>;
  /** With `hold: true` the result stays in the engine as a HeldFile. */
  brighten(input: EngineInput, options: BrightnessOptions & { hold: true }): Held;
  brighten(input: EngineInput, options?: BrightnessOptions & { hold?: false }): Written;
  brighten(input: EngineInput, options: BrightnessOptions & { hold: boolean }): Held | Written;
  info(input: EngineInput, options?: NameOption): HeaderReport;
  measure(input: EngineInput, options?: MeasureOptions): Statistics;
  /** The percentages that make a colour {red, green, blue} neutral grey. */
  neutralPercentages(colour: Percentages): Percentages;
  /** With `hold: true` the result stays in the engine as a HeldFile. */
  balance(input: EngineInput, options: BalanceOptions & { hold: true }): Held & { percentages: Percentages };
  balance(input: EngineInput, options?: BalanceOptions & { hold?: false }): Written & { percentages: Percentages };
  balance(input: EngineInput, options: BalanceOptions & { hold: boolean }): (Held | Written) & { percentages: Percentages };
  scale(input: EngineInput, size: ScaleSize, options?: NameOption & LimitOption): Scaled;
  decode(input: EngineInput, options?: DecodeOptions): Decoded;
}

/** Whether this JavaScript engine runs WebAssembly SIMD128. */
export function simdSupported(): boolean;
/** A new engine; by default the SIMD128 build where it runs. */
export function createEngine(options?: { simd?: boolean }): Promise<Engine>;

export function brighten(input: FileBytes, options?: BrightnessOptions): Promise<Written>;
export function info(input: FileBytes, options?: NameOption): Promise<HeaderReport>;
export function scale(input: FileBytes, size: ScaleSize, options?: NameOption & LimitOption): Promise<Scaled>;
export function decode(input: FileBytes, options?: Omit<DecodeOptions, 'view'>): Promise<Decoded>;
export function measure(input: FileBytes, options?: MeasureOptions): Promise<Statistics>;
export function balance(
  input: FileBytes, options?: BalanceOptions & { hold?: false },
): Promise<Written & { percentages: Percentages }>;
