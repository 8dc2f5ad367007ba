// The engine of quindle-bmp as a WebAssembly module: brightness, colour
// balance and statistics, the header report, rescaling and decoding of BMP
// files held in memory. The same file
// serves Node, bundlers, pages and workers.

// A module whose only function returns a v128 constant: valid exactly where
// SIMD128 runs.
const simdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1, 20, 0, 253, 12,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11,
]);

export function simdSupported() {
  return WebAssembly.validate(simdProbe);
}

const statusNames = ['done', 'refused', 'cannot-do'];

// A job that did not end in a file: `status` is 'refused' when the input is
// not a BMP the reader accepts, 'cannot-do' when it is but the job cannot
// finish; the message is the one quindle-bmp prints.
export class QuindleError extends Error {
  constructor(status, message) {
    super(message);
    this.name = 'QuindleError';
    this.status = status;
  }
}

const isNode = typeof process === 'object' && typeof process.versions?.node === 'string';

async function engineBytes(url) {
  if (isNode && url.protocol === 'file:') {
    // Bundlers for the browser leave this import alone.
    const { readFile } = await import(/* webpackIgnore: true */ /* @vite-ignore */ 'node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url}: ${response.status}`);
  return response.arrayBuffer();
}

// What a stand-alone module imports from its host: nothing of it is used by
// the jobs but the clock; every other call is refused as unsupported.
function hostImports(module, memoryOf) {
  const unsupported = 52; // ENOSYS
  const provided = {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: {
      proc_exit(code) {
        throw new WebAssembly.RuntimeError(`the engine stopped with status ${code}`);
      },
      clock_time_get(clock, precision, out) {
        new DataView(memoryOf().buffer).setBigUint64(out >>> 0, BigInt(Date.now()) * 1000000n, true);
        return 0;
      },
      environ_sizes_get(count, size) {
        const view = new DataView(memoryOf().buffer);
        view.setUint32(count >>> 0, 0, true);
        view.setUint32(size >>> 0, 0, true);
        return 0;
      },
      environ_get() {
        return 0;
      },
    },
  };
  for (const { module: space, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== 'function') continue;
    provided[space] ??= {};
    provided[space][name] ??= space === 'env' ? () => -unsupported : () => unsupported;
  }
  return provided;
}

const decoder = new TextDecoder();
const encoder = new TextEncoder();
// The module's memory has 32-bit addresses; a file must leave room for the result.
const maximumInput = 2 ** 31;

// The C interface's codes (quindle_bmp_error) and structures as laid out in
// the module's 32-bit memory; web/wasm/Glue.cpp checks the offsets.
const OK = 0;
const ERROR_ARGUMENT = 1;
const ERROR_TOO_LARGE = 4;
const ERROR_NO_MEMORY = 5;
const INPUT_MEMORY = 1;
const OUTPUT_MEMORY = 1;
const structSize = 24; // quindle_bmp_input and quindle_bmp_output: kind, path, data, size, ...
const headerInfo = { width: 20, height: 24, json: 88 }; // in quindle_bmp_header_info
const scaleModes = { percent: 0, width: 1, height: 2, fit: 3 };
// quindle_bmp_statistics: red, green and blue in each array.
const statistics = {
  size: 6280, width: 0, height: 4, rowsPresent: 8, rowsDeclared: 16, cutShort: 24, pixels: 32,
  histogram: 40, least: 6184, most: 6196, mean: 6208, grayWorld: 6232, whitePatch: 6244,
  pointFound: 6256, pointColour: 6260, neutral: 6264,
};
const balanceMethods = ['gray-world', 'white-patch'];
const pixelLimit = 268435456;

// How a call that did not end in a file is reported: an input that is no BMP
// the reader accepts is refused; memory running out is no fault of the file.
function statusOf(error) {
  return error === ERROR_NO_MEMORY || error === ERROR_ARGUMENT ? 'cannot-do' : 'refused';
}

// A file copied once into an engine's memory, for many jobs without copying
// it again (a page brightening one file at every slider move). `view()` is
// valid until the engine's next call; `release()` frees the memory.
export class HeldFile {
  #engine;
  #source; // the bytes to copy again if the engine had to start afresh; null for a result
  #release;
  #generation;
  #pointer;
  #length;

  constructor(engine, source, pointer, length, release) {
    this.#engine = engine;
    this.#source = source;
    this.#pointer = pointer;
    this.#length = length;
    this.#release = release;
    this.#generation = engine.generation;
  }

  get length() {
    return this.#length;
  }

  // The address in the engine's current memory.
  address(engine) {
    if (engine !== this.#engine) throw new TypeError('the file is held by another engine');
    if (this.#pointer === 0) throw new TypeError('the file was released');
    if (this.#generation !== engine.generation) {
      if (this.#source === null) {
        throw new QuindleError('cannot-do', 'the engine restarted after a failure; the held bytes are gone');
      }
      const held = engine.hold(this.#source);
      [this.#pointer, this.#release, this.#generation] = [held.address(engine), held.#release, held.#generation];
    }
    return this.#pointer;
  }

  view() {
    return new Uint8Array(this.#engine.memory.buffer, this.address(this.#engine), this.length);
  }

  release() {
    if (this.#pointer !== 0 && this.#generation === this.#engine.generation) this.#release(this.#pointer);
    this.#pointer = 0;
  }
}

// One instance of the engine. Its methods are synchronous; a trap (memory
// exhausted beyond what the module can ask for) replaces the instance, so
// the next call starts afresh.
export class Engine {
  #module;
  #exports;
  #result = 0;  // one quindle_bmp_result for every call
  #structs = 0; // an input and an output structure, and the output's data and size
  #views = [];  // results whose memory the caller reads until the next call
  generation = 0;
  simd;

  constructor(module, simd) {
    this.#module = module;
    this.simd = simd;
    this.#instantiate();
  }

  get memory() {
    return this.#exports.memory;
  }

  #instantiate() {
    let memory = null;
    const instance = new WebAssembly.Instance(this.#module, hostImports(this.#module, () => memory));
    memory = instance.exports.memory;
    instance.exports._initialize();
    this.#exports = instance.exports;
    this.#views = [];
    this.generation += 1;
    this.#result = this.#exports.quindle_bmp_result_new() >>> 0;
    this.#structs = this.#exports.malloc(2 * structSize + 8) >>> 0;
    if (this.#result === 0 || this.#structs === 0) throw new Error('the engine has no memory to start');
  }

  #text(pointer) {
    const bytes = new Uint8Array(this.#exports.memory.buffer);
    let end = pointer;
    while (bytes[end] !== 0) end += 1;
    return decoder.decode(bytes.subarray(pointer, end));
  }

  // Frees what the previous call left for the caller to read.
  #settle() {
    for (const free of this.#views) free();
    this.#views = [];
  }

  // Copies a file into the engine's memory: it stays there until released.
  hold(input) {
    this.#settle();
    const bytes = toBytes(input);
    if (bytes.length > maximumInput) {
      throw new QuindleError('cannot-do', `the file is larger than the engine's ${maximumInput} bytes of memory`);
    }
    // Addresses and sizes are unsigned 32-bit: past 2 GiB they would read as negative.
    const pointer = this.#exports.malloc(Math.max(bytes.length, 1)) >>> 0;
    if (pointer === 0) throw new QuindleError('cannot-do', 'not enough memory for the file');
    new Uint8Array(this.#exports.memory.buffer, pointer, bytes.length).set(bytes);
    const free = this.#exports.free;
    return new HeldFile(this, bytes, pointer, bytes.length, (address) => free(address));
  }

  // Copies a Blob or File into the engine's memory piece by piece, so that
  // its bytes are never whole in JavaScript as well; `onProgress(done,
  // total)` follows the reading. Should the engine restart after a failure,
  // the file must be held again.
  async holdBlob(blob, options) {
    const { onProgress } = checkedOptions(options, ['onProgress'], 'holdBlob options');
    if (typeof Blob === 'undefined' || !(blob instanceof Blob)) {
      throw new TypeError(`holdBlob takes a Blob or a File, not ${typeName(blob)}`);
    }
    if (onProgress !== undefined && typeof onProgress !== 'function') {
      throw new TypeError(`onProgress must be a function, not ${typeName(onProgress)}`);
    }
    // Read once: a subclass's size may read otherwise later, and what is
    // allocated must be filled whole or not held at all.
    const size = blob.size;
    if (size > maximumInput) {
      throw new QuindleError('cannot-do', `the file is larger than the engine's ${maximumInput} bytes of memory`);
    }
    this.#settle();
    const pointer = this.#exports.malloc(Math.max(size, 1)) >>> 0;
    if (pointer === 0) throw new QuindleError('cannot-do', 'not enough memory for the file');
    const free = this.#exports.free;
    const held = new HeldFile(this, null, pointer, size, (address) => free(address));
    const piece = 1 << 20;
    const shorter = () => new QuindleError('cannot-do', 'the file got shorter while it was read');
    // One buffer goes to and fro between the stream and this loop: reading
    // leaves no pieces for the collector, which could hold as much as the
    // file in memory until it ran. A stream without a byte reader (older
    // runtimes) is read in slices instead.
    let reader = null;
    try {
      reader = blob.stream().getReader({ mode: 'byob' });
    } catch {
      reader = null;
    }
    try {
      let buffer = reader === null ? null : new ArrayBuffer(Math.min(piece, size));
      for (let done = 0; done < size;) {
        let bytes;
        if (reader !== null) {
          const read = await reader.read(new Uint8Array(buffer, 0, Math.min(piece, size - done)));
          if (read.done) throw shorter();
          bytes = read.value;
          buffer = bytes.buffer;
        } else {
          bytes = new Uint8Array(await blob.slice(done, done + piece).arrayBuffer());
          if (bytes.length === 0) throw shorter();
        }
        // Another call may have grown the memory meanwhile: a fresh view each time.
        held.view().set(bytes.subarray(0, size - done), done);
        done += bytes.length;
        onProgress?.(Math.min(done, size), size);
      }
    } catch (error) {
      held.release();
      throw error;
    } finally {
      reader?.cancel().catch(() => {});
    }
    return held;
  }

  // Runs `job` with the input in the engine's memory: a held file as it is,
  // other bytes copied in for this call only.
  #withInput(input, job) {
    this.#settle();
    if (input instanceof HeldFile) return job(input.address(this), input.length);
    const held = this.hold(input);
    try {
      return job(held.address(this), held.length);
    } finally {
      held.release();
    }
  }

  // Calls into the module; a trap or an exception nothing caught leaves the
  // instance unusable.
  #call(job) {
    try {
      return job();
    } catch (error) {
      this.#instantiate();
      throw new QuindleError('cannot-do', `the engine failed: ${error.message ?? error}`);
    }
  }

  // Fills the input structure for memory at `pointer` and the output
  // structure for a buffer the library allocates; gives their addresses.
  #memoryInOut(pointer, length) {
    const view = new DataView(this.#exports.memory.buffer, this.#structs, 2 * structSize + 8);
    const dataSlot = this.#structs + 2 * structSize;
    for (let offset = 0; offset < 2 * structSize + 8; offset += 4) view.setUint32(offset, 0, true);
    view.setUint32(0, INPUT_MEMORY, true);
    view.setUint32(8, pointer, true);
    view.setUint32(12, length, true);
    view.setUint32(structSize, OUTPUT_MEMORY, true);
    view.setUint32(structSize + 8, dataSlot, true);
    view.setUint32(structSize + 12, dataSlot + 4, true);
    return [this.#structs, this.#structs + structSize];
  }

  // The buffer a job wrote: kept in the engine as a HeldFile, or copied out.
  #output(hold) {
    const e = this.#exports;
    const view = new DataView(e.memory.buffer, this.#structs + 2 * structSize, 8);
    const pointer = view.getUint32(0, true);
    const length = view.getUint32(4, true);
    if (hold) return new HeldFile(this, null, pointer, length, (address) => e.quindle_bmp_free(address));
    // One copy out of the module's memory, not a zeroed array filled after.
    const bytes = new Uint8Array(e.memory.buffer.slice(pointer, pointer + length));
    e.quindle_bmp_free(pointer);
    return bytes;
  }

  #warnings() {
    const e = this.#exports;
    const count = e.quindle_bmp_result_warning_count(this.#result) >>> 0;
    return Array.from({ length: count }, (_, index) => this.#text(e.quindle_bmp_result_warning(this.#result, index) >>> 0));
  }

  #failure(status) {
    const message = this.#text(this.#exports.quindle_bmp_result_message(this.#result) >>> 0);
    // The output limit is this package's option, not the C field.
    return new QuindleError(status, message.replace('raise max_output_bytes', 'raise the maxOutputBytes option'));
  }

  // With `hold`, the result stays in the engine as a HeldFile ({file,
  // warnings}) for a following decode or a view, until released.
  brighten(input, options) {
    const { red = 100, green = 100, blue = 100, hold = false, name, maxOutputBytes = MAX_OUTPUT_BYTES } =
      checkedOptions(options, ['red', 'green', 'blue', 'hold', 'name', 'maxOutputBytes'], 'brighten options');
    const percent = [red, green, blue].map((value, n) => checkedInteger(value, ['red', 'green', 'blue'][n]));
    checkedType(hold, 'boolean', 'hold');
    checkedType(name, 'string', 'name');
    const limit = outputLimit(maxOutputBytes);
    return this.#withInput(input, (pointer, length) => {
      const e = this.#exports;
      const [inputStruct, outputStruct] = this.#memoryInOut(pointer, length);
      e.quindle_bmp_result_set_max_output_bytes(this.#result, limit);
      const error = this.#call(() => e.quindle_bmp_brighten(inputStruct, outputStruct, ...percent, this.#result));
      if (error !== OK) throw this.#failure(statusOf(error));
      const warnings = this.#warnings();
      return hold ? { file: this.#output(true), warnings } : { bytes: this.#output(false), warnings };
    });
  }

  // Memory inputs are named "-" by the C interface; the report takes the
  // caller's name, as the tool's takes the file's.
  info(input, options) {
    const { name = 'input.bmp' } = checkedOptions(options, ['name'], 'info options');
    checkedType(name, 'string', 'name');
    return this.#withInput(input, (pointer, length) => {
      const e = this.#exports;
      const [inputStruct] = this.#memoryInOut(pointer, length);
      const error = this.#call(() => e.quindle_bmp_info(inputStruct, this.#result));
      if (error !== OK) throw this.#failure(statusOf(error));
      const report = JSON.parse(this.#text(this.#headerField(headerInfo.json)));
      report.path = decoder.decode(encoder.encode(name));
      return report;
    });
  }

  // Each channel's 256-bin histogram, least, most and mean over the decoded
  // pixels (a file cut short: the rows it holds), and the percentages each
  // balance method chooses, as `quindle-bmp info --stats` and `balance` give
  // them: grayWorld, whitePatch (the brightest `percentile` percent to
  // white) and, for a `point` {x, y} from the top left, its colour and neutral.
  measure(input, options) {
    const { percentile = 1, point = null } = checkedOptions(options, ['percentile', 'point'], 'measure options');
    checkedPercentile(percentile);
    const at = checkedPoint(point, 'point');
    const [x, y] = at === null ? [-1, -1] : [at.x, at.y];
    return this.#withInput(input, (pointer, length) => {
      const e = this.#exports;
      const [inputStruct] = this.#memoryInOut(pointer, length);
      const out = e.malloc(statistics.size) >>> 0;
      if (out === 0) throw new QuindleError('cannot-do', 'not enough memory for the statistics');
      try {
        const error = this.#call(() => e.quindle_bmp_measure(inputStruct, percentile, x, y, out, this.#result));
        if (error !== OK) throw this.#failure(statusOf(error));
        return { ...readStatistics(e.memory.buffer, out), warnings: this.#warnings() };
      } finally {
        e.free(out);
      }
    });
  }

  // The percentages that make a colour {red, green, blue} neutral grey.
  neutralPercentages(colour) {
    if (colour === undefined) throw new TypeError('neutralPercentages takes a colour {red, green, blue}');
    const given = checkedOptions(colour, ['red', 'green', 'blue'], 'the colour');
    const levels = ['red', 'green', 'blue'].map((what) => {
      const value = given[what];
      if (typeof value !== 'number') throw new TypeError(`${what} must be a level from 0 to 255, not ${typeName(value)}`);
      if (!Number.isInteger(value) || value < 0 || value > 255) {
        throw new RangeError(`${what} must be a level from 0 to 255, not ${value}`);
      }
      return value;
    });
    this.#settle();
    const e = this.#exports;
    const out = e.malloc(12) >>> 0;
    if (out === 0) throw new QuindleError('cannot-do', 'not enough memory');
    try {
      e.quindle_bmp_neutral_percentages(...levels, out);
      return percentagesAt(new DataView(e.memory.buffer), out);
    } finally {
      e.free(out);
    }
  }

  // The file brightened with the percentages a method chooses from it, as
  // `quindle-bmp balance` writes it: `method` 'gray-world' or 'white-patch'
  // (with `percentile`), or `neutral` {x, y}, or `neutralColour` {red, green,
  // blue}. Gives the percentages with the result.
  balance(input, options) {
    const known = ['method', 'percentile', 'neutral', 'neutralColour', 'hold', 'maxOutputBytes'];
    const { method = 'gray-world', percentile = 1, neutral = null, neutralColour = null, hold = false,
      maxOutputBytes = MAX_OUTPUT_BYTES } = checkedOptions(options, known, 'balance options');
    checkedType(method, 'string', 'method');
    if (!balanceMethods.includes(method)) throw new RangeError(`method must be gray-world or white-patch, not ${method}`);
    checkedPercentile(percentile);
    checkedPoint(neutral, 'neutral');
    checkedType(hold, 'boolean', 'hold');
    // Refused before the statistics pass rather than after it.
    outputLimit(maxOutputBytes);
    if (neutral !== null && neutralColour !== null) throw new TypeError('give neutral or neutralColour, not both');
    let percentages;
    if (neutralColour !== null) {
      percentages = this.neutralPercentages(neutralColour);
    } else {
      const measured = this.measure(input, { percentile, point: neutral });
      if (neutral !== null && measured.neutral === null) {
        throw new QuindleError('cannot-do', `the point ${neutral.x},${neutral.y} lies outside the counted rows of the ${measured.width} x ${measured.height} picture`);
      }
      percentages = neutral !== null ? measured.neutral : method === 'white-patch' ? measured.whitePatch : measured.grayWorld;
    }
    return { ...this.brighten(input, { ...percentages, hold, maxOutputBytes }), percentages };
  }

  #headerField(offset) {
    const header = this.#exports.quindle_bmp_result_info(this.#result) >>> 0;
    return new DataView(this.#exports.memory.buffer).getUint32(header + offset, true);
  }

  scale(input, size, options) {
    const { name, maxOutputBytes = MAX_OUTPUT_BYTES } =
      checkedOptions(options, ['name', 'maxOutputBytes'], 'scale options');
    checkedType(name, 'string', 'name');
    const limit = outputLimit(maxOutputBytes);
    if (size === undefined) throw new TypeError('scale takes a size: one of percent, width, height and fit');
    const given = Object.keys(checkedOptions(size, Object.keys(scaleModes), 'the size'))
      .filter((key) => size[key] !== undefined);
    if (given.length !== 1) {
      throw new TypeError('scale takes exactly one of percent, width, height and fit');
    }
    const amount = checkedInteger(size[given[0]], given[0]);
    if (amount < 1) throw new RangeError(`${given[0]} must be at least 1`);
    return this.#withInput(input, (pointer, length) => {
      const e = this.#exports;
      const [inputStruct, outputStruct] = this.#memoryInOut(pointer, length);
      e.quindle_bmp_result_set_max_output_bytes(this.#result, limit);
      const error = this.#call(() => e.quindle_bmp_scale(inputStruct, outputStruct, scaleModes[given[0]], amount, this.#result));
      if (error !== OK) {
        const failure = this.#failure(statusOf(error));
        // Too large is a refusal when the file itself is, and cannot-do when
        // only the new size would be.
        if (error === ERROR_TOO_LARGE && !this.#tooManyPixels(inputStruct)) failure.status = 'cannot-do';
        throw failure;
      }
      const warnings = this.#warnings();
      const bytes = this.#output(false);
      // The written file's 40-byte header: width, then height, bottom-up.
      const header = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
      return { bytes, warnings, width: header.getInt32(18, true), height: header.getInt32(22, true) };
    });
  }

  // Whether the file's headers declare more pixels than the reader takes;
  // the result object then holds the header report.
  #tooManyPixels(inputStruct) {
    if (this.#exports.quindle_bmp_info(inputStruct, this.#result) !== OK) return false;
    const width = this.#headerField(headerInfo.width) | 0;
    const height = this.#headerField(headerInfo.height) | 0;
    return Math.abs(width) * Math.abs(height) > pixelLimit;
  }

  // The pixels as the reader loads them: rows top to bottom, RGBA. With
  // `view`, `rgba` is read in the engine's memory, valid until its next
  // call: for drawing at once without a copy. With `maxWidth` or
  // `maxHeight`, a larger image is shrunk to fit (each pixel the average of
  // those it covers), for showing it without its full-size pixels.
  decode(input, options) {
    const given = checkedOptions(options, ['view', 'maxWidth', 'maxHeight', 'name'], 'decode options');
    const { view = false, maxWidth = 0, maxHeight = 0 } = given; // 0: no bound
    checkedType(view, 'boolean', 'view');
    checkedType(given.name, 'string', 'name');
    for (const what of ['maxWidth', 'maxHeight']) {
      if (given[what] !== undefined && checkedInteger(given[what], what) < 1) throw new RangeError(`${what} must be at least 1`);
    }
    return this.#withInput(input, (pointer, length) => {
      const e = this.#exports;
      const result = this.#call(() => e.QuindleWebDecode(pointer, length, maxWidth, maxHeight) >>> 0);
      if (result === 0) throw new QuindleError('cannot-do', 'not enough memory to show the image');
      let kept = false;
      try {
        const status = statusNames[e.QuindleWebDecodedStatus(result)];
        if (status !== 'done') throw new QuindleError(status, this.#text(e.QuindleWebDecodedMessage(result) >>> 0));
        const start = e.QuindleWebDecodedPixels(result) >>> 0;
        const size = e.QuindleWebDecodedSize(result) >>> 0;
        const warnings = this.#text(e.QuindleWebDecodedWarnings(result) >>> 0);
        let rgba;
        if (view) {
          rgba = new Uint8ClampedArray(e.memory.buffer, start, size);
          this.#views.push(() => e.QuindleWebDecodedFree(result));
          kept = true;
        } else {
          rgba = new Uint8ClampedArray(e.memory.buffer.slice(start, start + size));
        }
        return {
          rgba,
          width: e.QuindleWebDecodedWidth(result),
          height: e.QuindleWebDecodedHeight(result),
          warnings: warnings === '' ? [] : warnings.split('\n'),
        };
      } finally {
        if (!kept) e.QuindleWebDecodedFree(result);
      }
    });
  }
}

function toBytes(input) {
  if (input instanceof Uint8Array) return input;
  if (input instanceof ArrayBuffer) return new Uint8Array(input);
  if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  throw new TypeError('the file must be a Uint8Array, an ArrayBuffer or another view of bytes');
}

// A value's kind as a message names it: '120' is "a string ('120')".
function typeName(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  switch (typeof value) {
    case 'string': return `a string (${JSON.stringify(value)})`;
    case 'number': return `${value}`;
    case 'bigint': return `a bigint (${value}n)`;
    case 'boolean': return `a boolean (${value})`;
    case 'undefined': return 'undefined';
    case 'object': return 'an object';
    default: return `a ${typeof value}`;
  }
}

// Options are a plain object whose every key is known: a misspelt one
// ({Red: 120}) would otherwise be dropped without a word.
function checkedOptions(options, known, what) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${what} must be an object, not ${typeName(options)}`);
  }
  for (const key of Object.keys(options)) {
    if (!known.includes(key)) {
      throw new TypeError(`${what}: unknown option ${JSON.stringify(key)} (known: ${known.join(', ')})`);
    }
  }
  return options;
}

function checkedType(value, type, what) {
  if (value !== undefined && typeof value !== type) {
    throw new TypeError(`${what} must be a ${type}, not ${typeName(value)}`);
  }
}

// A file whose output would exceed both this many bytes and 100 times its own
// length is refused with a QuindleError naming the declared size: a few bytes
// of headers may declare gigabytes. The `maxOutputBytes` option of brighten,
// balance and scale changes it per call; Infinity lifts it.
export const MAX_OUTPUT_BYTES = 64 * 1024 * 1024;

function outputLimit(value) {
  if (value === Infinity) return 2n ** 64n - 1n;
  if (!Number.isSafeInteger(value) || value < 0) {
    throw new RangeError(`maxOutputBytes must be a whole number of bytes or Infinity, not ${value}`);
  }
  return BigInt(value);
}

function percentagesAt(view, at) {
  return { red: view.getInt32(at, true), green: view.getInt32(at + 4, true), blue: view.getInt32(at + 8, true) };
}

// A quindle_bmp_statistics in the module's memory, as plain numbers.
function readStatistics(buffer, at) {
  const view = new DataView(buffer, at, statistics.size);
  const histogram = new Float64Array(768);
  for (let n = 0; n < 768; n += 1) histogram[n] = Number(view.getBigUint64(statistics.histogram + 8 * n, true));
  const found = view.getInt32(statistics.pointFound, true) !== 0;
  return {
    width: view.getInt32(statistics.width, true),
    height: view.getInt32(statistics.height, true),
    rowsPresent: Number(view.getBigInt64(statistics.rowsPresent, true)),
    rowsDeclared: Number(view.getBigInt64(statistics.rowsDeclared, true)),
    cutShort: view.getInt32(statistics.cutShort, true) !== 0,
    count: Number(view.getBigUint64(statistics.pixels, true)),
    histogram, // red's 256 bins, then green's, then blue's
    least: [0, 1, 2].map((n) => view.getInt32(statistics.least + 4 * n, true)),
    most: [0, 1, 2].map((n) => view.getInt32(statistics.most + 4 * n, true)),
    mean: [0, 1, 2].map((n) => view.getFloat64(statistics.mean + 8 * n, true)),
    grayWorld: percentagesAt(view, statistics.grayWorld),
    whitePatch: percentagesAt(view, statistics.whitePatch),
    point: found ? { red: view.getUint8(statistics.pointColour), green: view.getUint8(statistics.pointColour + 1),
      blue: view.getUint8(statistics.pointColour + 2) } : null,
    neutral: found ? percentagesAt(view, statistics.neutral) : null,
  };
}

// A pixel {x, y} from the top left, or null for none.
function checkedPoint(point, what) {
  if (point === null) return null;
  const { x, y } = checkedOptions(point, ['x', 'y'], what);
  for (const [value, axis] of [[x, 'x'], [y, 'y']]) {
    if (typeof value !== 'number') throw new TypeError(`${what}'s ${axis} must be a number, not ${typeName(value)}`);
    if (!Number.isInteger(value) || value < 0 || value > 2147483647) {
      throw new RangeError(`${what}'s ${axis} must be a whole number from 0, not ${value}`);
    }
  }
  return { x, y };
}

function checkedPercentile(value) {
  checkedType(value, 'number', 'percentile');
  if (!(value > 0 && value <= 100)) throw new RangeError(`percentile must lie above 0 and at most 100, not ${value}`);
  return value;
}

function checkedInteger(value, what) {
  if (typeof value !== 'number') throw new TypeError(`${what} must be a 32-bit integer, not ${typeName(value)}`);
  if (!Number.isInteger(value) || value < -2147483648 || value > 2147483647) {
    throw new RangeError(`${what} must be a 32-bit integer, not ${value}`);
  }
  return value;
}

// A new engine; `simd` picks the build (by default the SIMD128 one where it runs).
export async function createEngine(options) {
  const { simd = simdSupported() } = checkedOptions(options, ['simd'], 'createEngine options');
  checkedType(simd, 'boolean', 'simd');
  // Each address written out whole, so that bundlers find both files.
  const url = simd
    ? new URL('./quindle-bmp-simd.wasm', import.meta.url)
    : new URL('./quindle-bmp.wasm', import.meta.url);
  const module = await WebAssembly.compile(await engineBytes(url));
  return new Engine(module, simd);
}

let shared = null;
function sharedEngine() {
  shared ??= createEngine();
  return shared;
}

// Red, green and blue scaled by their percentages, as `quindle-bmp
// brightness` writes the file.
export async function brighten(input, options) {
  return (await sharedEngine()).brighten(input, options);
}

// The header report as `quindle-bmp info --json` gives it for one file.
export async function info(input, options) {
  return (await sharedEngine()).info(input, options);
}

// The image rescaled as `quindle-bmp scale` writes it: one of percent,
// width, height or fit.
export async function scale(input, size, options) {
  return (await sharedEngine()).scale(input, size, options);
}

// Each channel's histogram, least, most, mean, and each balance method's percentages.
export async function measure(input, options) {
  return (await sharedEngine()).measure(input, options);
}

// The file balanced as `quindle-bmp balance` writes it, with the percentages chosen.
export async function balance(input, options) {
  return (await sharedEngine()).balance(input, options);
}

export async function decode(input, options) {
  return (await sharedEngine()).decode(input, options);
}
