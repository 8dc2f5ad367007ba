// The engine of quindle-bmp as a WebAssembly module: brightness, the header
// report, rescaling and decoding of BMP files held in memory. The same file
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
// The module's memory has 32-bit addresses; a file must leave room for the result.
const maximumInput = 2 ** 31;

// One instance of the engine. Its methods are synchronous; a trap (memory
// exhausted beyond what the module can ask for) replaces the instance, so
// the next call starts afresh.
export class Engine {
  #module;
  #exports;
  simd;

  constructor(module, simd) {
    this.#module = module;
    this.simd = simd;
    this.#instantiate();
  }

  #instantiate() {
    let memory = null;
    const instance = new WebAssembly.Instance(this.#module, hostImports(this.#module, () => memory));
    memory = instance.exports.memory;
    instance.exports._initialize();
    this.#exports = instance.exports;
  }

  #text(pointer) {
    const bytes = new Uint8Array(this.#exports.memory.buffer);
    let end = pointer;
    while (bytes[end] !== 0) end += 1;
    return decoder.decode(bytes.subarray(pointer, end));
  }

  // Calls a job with the input copied into the module's memory and the name
  // as a C string; gives the result's fields.
  #run(job, input, name, ...numbers) {
    const e = this.#exports;
    const bytes = toBytes(input);
    const nameBytes = new TextEncoder().encode(`${name}\0`);
    if (bytes.length > maximumInput) {
      throw new QuindleError('cannot-do', `the file is larger than the engine's ${maximumInput} bytes of memory`);
    }
    // Addresses and sizes are unsigned 32-bit: past 2 GiB they would read as negative.
    const inputPointer = e.malloc(Math.max(bytes.length, 1)) >>> 0;
    const namePointer = e.malloc(nameBytes.length) >>> 0;
    let result = 0;
    try {
      if (inputPointer === 0 || namePointer === 0) {
        throw new QuindleError('cannot-do', 'not enough memory for the file');
      }
      new Uint8Array(e.memory.buffer, inputPointer, bytes.length).set(bytes);
      new Uint8Array(e.memory.buffer, namePointer, nameBytes.length).set(nameBytes);
      try {
        result = job(inputPointer, bytes.length, namePointer, ...numbers) >>> 0;
      } catch (error) {
        // A trap or an exception nothing caught leaves the instance unusable.
        this.#instantiate();
        throw new QuindleError('cannot-do', `the engine failed: ${error.message ?? error}`);
      }
      const status = statusNames[e.QuindleWebStatus(result)];
      if (status !== 'done') throw new QuindleError(status, this.#text(e.QuindleWebMessage(result) >>> 0));
      const start = e.QuindleWebBytes(result) >>> 0;
      // One copy out of the module's memory, not a zeroed array filled after.
      const out = new Uint8Array(e.memory.buffer.slice(start, start + (e.QuindleWebSize(result) >>> 0)));
      const warnings = this.#text(e.QuindleWebWarnings(result) >>> 0);
      return {
        bytes: out,
        warnings: warnings === '' ? [] : warnings.split('\n'),
        width: e.QuindleWebWidth(result),
        height: e.QuindleWebHeight(result),
      };
    } finally {
      if (result !== 0) e.QuindleWebFree(result);
      // After a trap the old instance's memory is gone with it.
      if (e === this.#exports) {
        e.free(namePointer);
        e.free(inputPointer);
      }
    }
  }

  brighten(input, { red = 100, green = 100, blue = 100, name = 'input.bmp' } = {}) {
    const percent = [red, green, blue].map((value, n) => checkedInteger(value, ['red', 'green', 'blue'][n]));
    const { bytes, warnings } = this.#run(this.#exports.QuindleWebBrighten, input, name, ...percent);
    return { bytes, warnings };
  }

  info(input, { name = 'input.bmp' } = {}) {
    const { bytes } = this.#run(this.#exports.QuindleWebInfo, input, name);
    return JSON.parse(decoder.decode(bytes));
  }

  scale(input, size, { name = 'input.bmp' } = {}) {
    const modes = { percent: 'P', width: 'W', height: 'H', fit: 'F' };
    const given = Object.keys(modes).filter((key) => size?.[key] !== undefined);
    if (given.length !== 1) {
      throw new TypeError('scale takes exactly one of percent, width, height and fit');
    }
    const amount = checkedInteger(size[given[0]], given[0]);
    if (amount < 1) throw new RangeError(`${given[0]} must be at least 1`);
    const { bytes, warnings, width, height } = this.#run(
      this.#exports.QuindleWebScale, input, name, modes[given[0]].charCodeAt(0), amount);
    return { bytes, warnings, width, height };
  }

  // The pixels as the reader loads them: rows top to bottom, RGBA.
  decode(input, { name = 'input.bmp' } = {}) {
    const { bytes, warnings, width, height } = this.#run(this.#exports.QuindleWebDecode, input, name);
    return { rgba: new Uint8ClampedArray(bytes.buffer), width, height, warnings };
  }
}

function toBytes(input) {
  if (input instanceof Uint8Array) return input;
  if (input instanceof ArrayBuffer) return new Uint8Array(input);
  if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  throw new TypeError('the file must be a Uint8Array, an ArrayBuffer or another view of bytes');
}

function checkedInteger(value, what) {
  if (!Number.isInteger(value) || value < -2147483648 || value > 2147483647) {
    throw new RangeError(`${what} must be a 32-bit integer, not ${value}`);
  }
  return value;
}

// A new engine; `simd` picks the build (by default the SIMD128 one where it runs).
export async function createEngine({ simd = simdSupported() } = {}) {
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

export async function decode(input, options) {
  return (await sharedEngine()).decode(input, options);
}
