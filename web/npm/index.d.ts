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

export interface HoldOption {
  /** Keep the result in the engine as a HeldFile instead of copying it out. */
  hold?: boolean;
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

export interface ViewOption {
  /** Give the pixels where they lie in the engine: valid until its next call. */
  view?: boolean;
}

/** Exactly one of these picks the new size. */
export type ScaleSize =
  | { percent: number }
  | { width: number }
  | { height: number }
  | { fit: number };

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

/** One instance of the engine, with synchronous jobs. */
export class Engine {
  /** Whether this instance runs the SIMD128 build. */
  readonly simd: boolean;
  /** Copies a file into the engine once, for many jobs. */
  hold(input: FileBytes): HeldFile;
  brighten(input: EngineInput, options: BrightnessOptions & { hold: true }): Held;
  brighten(input: EngineInput, options?: BrightnessOptions & HoldOption): Written;
  info(input: EngineInput, options?: NameOption): HeaderReport;
  scale(input: EngineInput, size: ScaleSize, options?: LimitOption): Scaled;
  decode(input: EngineInput, options?: NameOption & ViewOption): Decoded;
}

/** Whether this JavaScript engine runs WebAssembly SIMD128. */
export function simdSupported(): boolean;
/** A new engine; by default the SIMD128 build where it runs. */
export function createEngine(options?: { simd?: boolean }): Promise<Engine>;

export function brighten(input: FileBytes, options?: BrightnessOptions): Promise<Written>;
export function info(input: FileBytes, options?: NameOption): Promise<HeaderReport>;
export function scale(input: FileBytes, size: ScaleSize, options?: LimitOption): Promise<Scaled>;
export function decode(input: FileBytes, options?: NameOption): Promise<Decoded>;
