// The WebAssembly engine under Node against the native tool, byte for byte:
// every BMP Suite file and random files of every depth and form, in both
// builds (with and without SIMD128).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { forms, makeBmp, npmBuild, random, root, runTool, suite } from './support/bmp-files.js';

const { balance, brighten, createEngine, measure, QuindleError, simdSupported } = await import(path.join(npmBuild, 'index.js'));
const engines = [await createEngine({ simd: false }), await createEngine({ simd: true })];
const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-web-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

const suiteFiles = ['b', 'g', 'q'].flatMap((folder) =>
  readdirSync(path.join(suite, folder)).filter((name) => name.endsWith('.bmp')).map((name) => path.join(suite, folder, name)));

// The tool's bytes, or its message for a file it refuses.
function native(file, [red, green, blue]) {
  const output = path.join(scratch, 'out.bmp');
  rmSync(output, { force: true });
  const run = runTool(['brightness', '-q', file, '-o', output, '-r', `${red}`, '-g', `${green}`, '-b', `${blue}`]);
  if (run.status === 0) return { bytes: readFileSync(output) };
  return { message: run.stderr.toString().trim() };
}

function expectSameAsTool(engine, file, bytes, percent) {
  const expected = native(file, percent);
  const [red, green, blue] = percent;
  if (expected.bytes) {
    const { bytes: got } = engine.brighten(bytes, { red, green, blue, name: file });
    assert.ok(Buffer.from(got).equals(expected.bytes), `${file} at ${percent}: bytes differ (simd ${engine.simd})`);
  } else {
    assert.throws(() => engine.brighten(bytes, { red, green, blue, name: file }), (error) => {
      assert.ok(error instanceof QuindleError);
      assert.equal(`quindle-bmp: ${file}: ${error.message}`, expected.message);
      return true;
    });
  }
}

test('the SIMD128 build runs here', () => {
  assert.equal(simdSupported(), true);
});

test('both builds export every function of the C interface\'s header', () => {
  const header = readFileSync(path.join(root, 'include/quindle-bmp.h'), 'utf8');
  const declared = [...header.matchAll(/^QUINDLE_BMP_EXPORT [^(]*?\b(quindle_bmp_\w+)\(/gm)].map((match) => match[1]);
  assert.ok(declared.includes('quindle_bmp_brighten') && declared.includes('quindle_bmp_result_info'));
  for (const file of ['quindle-bmp.wasm', 'quindle-bmp-simd.wasm']) {
    const module = new WebAssembly.Module(readFileSync(path.join(npmBuild, file)));
    const exported = WebAssembly.Module.exports(module).map(({ name }) => name).filter((name) => name.startsWith('quindle_bmp_'));
    assert.deepEqual(exported.sort(), [...declared].sort(), file);
  }
});

test('the SIMD128 palette search gives what the straightforward scan gives', () => {
  const run = spawnSync(process.execPath, [path.join(root, 'build/wasm/checks/palette_scan_check.js')], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.match(run.stdout, / 0 failed/);
});

test('brightness of every BMP Suite file: the tool\'s bytes, or its refusal in its words', () => {
  assert.ok(suiteFiles.length >= 80);
  const percents = [[100, 100, 100], [150, 80, 0], [-5, 250, 1000]];
  for (const engine of engines) {
    for (const file of suiteFiles) {
      const bytes = readFileSync(file);
      for (const percent of percents) expectSameAsTool(engine, file, bytes, percent);
    }
  }
});

test('brightness of random files of every depth and form, whole and cut short', () => {
  const next = random(20261212);
  for (const form of forms) {
    for (let round = 0; round < 6; round += 1) {
      const width = 1 + next(41);
      const height = 1 + next(9);
      const cutShort = round % 3 === 2 ? 1 + next(20) : 0;
      const paletteSize = form.depth <= 8 && round % 2 === 1 ? 1 + next(1 << form.depth) : undefined;
      const bytes = makeBmp({ ...form, width, height, next, cutShort, paletteSize });
      const file = path.join(scratch, `${form.name.replaceAll(' ', '-')}-${round}.bmp`);
      writeFileSync(file, bytes);
      const percent = [next(300) - 20, next(300), next(300)];
      for (const engine of engines) expectSameAsTool(engine, file, bytes, percent);
    }
  }
});

test('a file cut short is brightened with a warning; a whole one without', () => {
  const next = random(7);
  const whole = makeBmp({ depth: 24, width: 5, height: 4, next });
  const [engine] = engines;
  assert.deepEqual(engine.brighten(whole, { red: 120 }).warnings, []);
  const { warnings } = engine.brighten(whole.subarray(0, whole.length - 7), { red: 120 });
  assert.equal(warnings.length, 1);
  assert.match(warnings[0], /^cut short: /);
  // Of BMP Suite, the file cut short and the one declaring far more pixels
  // than it holds, and no other.
  const warned = suiteFiles.filter((file) => {
    try {
      return engine.brighten(readFileSync(file)).warnings.length > 0;
    } catch {
      return false;
    }
  });
  assert.deepEqual(warned.map((file) => path.relative(suite, file)),
    ['b/reallybig.bmp', 'b/shortfile.bmp']);
});

test('the header report is the one info --json prints', () => {
  for (const file of suiteFiles) {
    const run = runTool(['info', '--json', file]);
    const [expected] = JSON.parse(run.stdout.toString());
    assert.deepEqual(engines[0].info(readFileSync(file), { name: file }), expected, file);
  }
});

test('scale writes what the tool writes, and refuses as it does', () => {
  const sizes = [[{ percent: 50 }, ['--percent', '50']], [{ fit: 17 }, ['--fit', '17']],
    [{ width: 3 }, ['--width', '3']], [{ height: 200 }, ['--height', '200']]];
  const files = ['g/pal1.bmp', 'g/pal8.bmp', 'g/rgb16-565.bmp', 'g/rgb24.bmp', 'g/rgb32.bmp', 'q/pal8os2v2.bmp', 'g/pal8rle.bmp']
    .map((name) => path.join(suite, name)).filter((file) => existsSync(file));
  const output = path.join(scratch, 'scaled.bmp');
  for (const engine of engines) {
    for (const file of files) {
      for (const [size, args] of sizes) {
        rmSync(output, { force: true });
        const run = runTool(['scale', file, '-o', output, ...args]);
        if (run.status === 0) {
          const { bytes } = engine.scale(readFileSync(file), size, { name: file });
          assert.ok(Buffer.from(bytes).equals(readFileSync(output)), `${file} ${args}`);
        } else {
          assert.throws(() => engine.scale(readFileSync(file), size, { name: file }),
            (error) => `quindle-bmp: ${file}: ${error.message}` === run.stderr.toString().trim());
        }
      }
    }
  }
  assert.throws(() => engines[0].scale(new Uint8Array(10), { percent: 0 }), RangeError);
  assert.throws(() => engines[0].scale(new Uint8Array(10), { percent: 5, fit: 2 }), TypeError);
});

test('scale warns of a file cut short as brightness does', () => {
  const whole = makeBmp({ depth: 24, width: 5, height: 6, next: random(3) });
  const cut = whole.subarray(0, whole.length - 20);
  for (const engine of engines) {
    assert.deepEqual(engine.scale(whole, { percent: 50 }).warnings, []);
    const { warnings } = engine.scale(cut, { percent: 50 });
    assert.deepEqual(warnings, ['cut short: 4 of 6 rows present; the missing rows are written white']);
    assert.deepEqual(warnings, engine.brighten(cut).warnings);
  }
});

test('decode gives the pixels the reader loads, top row first', () => {
  // 2 x 2 at 24 bits: bottom row blue, white; top row red, green.
  const bytes = makeBmp({ depth: 24, width: 2, height: 2, next: () => 0 });
  bytes.set([255, 0, 0, 255, 255, 255, 0, 0], 54);
  bytes.set([0, 0, 255, 0, 255, 0, 0, 0], 62);
  const { width, height, rgba } = engines[1].decode(bytes);
  assert.deepEqual([width, height], [2, 2]);
  assert.deepEqual([...rgba], [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255]);
});

test('decode gives every pixel of files of many sizes, in both builds', () => {
  const next = random(99);
  // What the file holds: rows bottom-up, blue, green, red or an index into
  // the palette of blue, green, red, reserved.
  const expected = (bytes, depth, width, height) => {
    const view = new DataView(bytes.buffer, bytes.byteOffset);
    const offBits = view.getUint32(10, true);
    const stride = Math.floor((width * depth + 31) / 32) * 4;
    const rgba = [];
    for (let y = 0; y < height; y += 1) {
      const row = offBits + (height - 1 - y) * stride;
      for (let x = 0; x < width; x += 1) {
        const at = depth === 24 ? row + 3 * x : 54 + 4 * bytes[row + x];
        rgba.push(bytes[at + 2], bytes[at + 1], bytes[at], 255);
      }
    }
    return rgba;
  };
  for (const depth of [24, 8]) {
    for (const [width, height] of [[1, 1], [3, 5], [4, 4], [16, 8], [17, 9], [33, 4], [41, 7], [64, 3]]) {
      const bytes = makeBmp({ depth, width, height, next });
      for (const engine of engines) {
        const { rgba } = engine.decode(bytes);
        assert.deepEqual([...rgba], expected(bytes, depth, width, height), `${depth} bits, ${width} x ${height}, simd ${engine.simd}`);
      }
    }
  }
});

test('options are checked before any work: unknown keys, null, wrong types named as types', async () => {
  const bytes = makeBmp({ depth: 24, width: 3, height: 2, next: random(5) });
  const engine = engines[0];
  const cases = [
    [() => engine.brighten(bytes, null), TypeError, /^brighten options must be an object, not null$/],
    [() => engine.brighten(bytes, 120), TypeError, /^brighten options must be an object, not 120$/],
    [() => engine.brighten(bytes, { Red: 120 }), TypeError, /unknown option "Red" \(known: red, green, blue/],
    [() => engine.brighten(bytes, { red: '120' }), TypeError, /^red must be a 32-bit integer, not a string \("120"\)$/],
    [() => engine.brighten(bytes, { green: null }), TypeError, /^green must be a 32-bit integer, not null$/],
    [() => engine.brighten(bytes, { blue: 1.5 }), RangeError, /not 1\.5$/],
    [() => engine.brighten(bytes, { red: NaN }), RangeError, /not NaN$/],
    [() => engine.brighten(bytes, { red: 2 ** 31 }), RangeError, /not 2147483648$/],
    [() => engine.brighten(bytes, { hold: 'yes' }), TypeError, /^hold must be a boolean, not a string \("yes"\)$/],
    [() => engine.brighten('not bytes'), TypeError, /must be a Uint8Array/],
    [() => engine.info(bytes, { name: 7 }), TypeError, /^name must be a string, not 7$/],
    [() => engine.info(bytes, { nmae: 'x.bmp' }), TypeError, /unknown option "nmae"/],
    [() => engine.scale(bytes), TypeError, /takes a size/],
    [() => engine.scale(bytes, null), TypeError, /^the size must be an object, not null$/],
    [() => engine.scale(bytes, { fit: 10, width: 5 }), TypeError, /exactly one of/],
    [() => engine.scale(bytes, { Fit: 10 }), TypeError, /unknown option "Fit"/],
    [() => engine.scale(bytes, { fit: '10' }), TypeError, /^fit must be a 32-bit integer, not a string/],
    [() => engine.scale(bytes, { fit: 0 }), RangeError, /at least 1/],
    [() => engine.scale(bytes, { fit: 10 }, { name: [] }), TypeError, /^name must be a string, not an array$/],
    [() => engine.decode(bytes, { view: 1 }), TypeError, /^view must be a boolean, not 1$/],
    [() => engine.decode(bytes, { maxWidth: 0 }), RangeError, /^maxWidth must be at least 1$/],
    [() => engine.decode(bytes, { maxHeight: '9' }), TypeError, /^maxHeight must be a 32-bit integer, not a string/],
    [() => engine.measure(bytes, null), TypeError, /^measure options must be an object, not null$/],
    [() => engine.measure(bytes, { Percentile: 5 }), TypeError, /unknown option "Percentile" \(known: percentile, point\)/],
    [() => engine.measure(bytes, { percentile: '5' }), TypeError, /^percentile must be a number, not a string \("5"\)$/],
    [() => engine.measure(bytes, { point: [1, 1] }), TypeError, /^point must be an object, not an array$/],
    [() => engine.measure(bytes, { point: { x: 1, y: 1, z: 0 } }), TypeError, /unknown option "z"/],
    [() => engine.measure(bytes, { point: { x: '1', y: 1 } }), TypeError, /^point's x must be a number, not a string/],
    [() => engine.measure(bytes, { point: { x: 1 } }), TypeError, /^point's y must be a number, not undefined$/],
    [() => engine.measure(bytes, { point: { x: -1, y: 1 } }), RangeError, /^point's x must be a whole number from 0, not -1$/],
    [() => engine.balance(bytes, 'gray-world'), TypeError, /^balance options must be an object, not a string/],
    [() => engine.balance(bytes, { methd: 'white-patch' }), TypeError, /unknown option "methd"/],
    [() => engine.balance(bytes, { method: 1 }), TypeError, /^method must be a string, not 1$/],
    [() => engine.balance(bytes, { method: 'average' }), RangeError, /gray-world or white-patch/],
    [() => engine.balance(bytes, { hold: 1 }), TypeError, /^hold must be a boolean, not 1$/],
    [() => engine.balance(bytes, { maxOutputBytes: '9' }), RangeError, /^maxOutputBytes must be a whole number/],
    [() => engine.balance(bytes, { neutral: { x: 0.5, y: 0 } }), RangeError, /^neutral's x must be a whole number/],
    [() => engine.balance(bytes, { neutralColour: { red: 1, green: 2, blue: 3, alpha: 4 } }), TypeError, /unknown option "alpha"/],
    [() => engine.neutralPercentages(), TypeError, /takes a colour/],
    [() => engine.neutralPercentages({ red: 1, green: 2 }), TypeError, /^blue must be a level from 0 to 255, not undefined$/],
    [() => engine.neutralPercentages({ red: 1, green: 2, blue: 256 }), RangeError, /^blue must be a level from 0 to 255, not 256$/],
  ];
  for (const [call, kind, message] of cases) assert.throws(call, (error) => error instanceof kind && message.test(error.message), `${call}`);
  // The module's functions and the engine's maker check theirs the same way.
  await assert.rejects(brighten(bytes, { red: 120, Blue: 3 }), /unknown option "Blue"/);
  await assert.rejects(balance(bytes, { Method: 'white-patch' }), /unknown option "Method"/);
  await assert.rejects(measure(bytes, { point: null, extra: 1 }), /unknown option "extra"/);
  await assert.rejects(createEngine(null), /^TypeError: createEngine options must be an object, not null$/);
  await assert.rejects(createEngine({ simd: 'no' }), /^TypeError: simd must be a boolean/);
  // Absent and undefined options are the defaults.
  assert.deepEqual(engine.brighten(bytes, { red: undefined }), engine.brighten(bytes));
});

test('decode shrinks to a box: each shown pixel the rounded average of the block it covers', () => {
  // The reference: blocks cut at whole pixels, floor((i + 1) * side / shown).
  const shrunk = ({ rgba, width, height }, shownWidth, shownHeight) => {
    const out = [];
    const cut = (i, side, shown) => Math.floor((i * side) / shown);
    for (let row = 0; row < shownHeight; row += 1) {
      for (let column = 0; column < shownWidth; column += 1) {
        const sums = [0, 0, 0];
        let count = 0;
        for (let y = cut(row, height, shownHeight); y < cut(row + 1, height, shownHeight); y += 1) {
          for (let x = cut(column, width, shownWidth); x < cut(column + 1, width, shownWidth); x += 1) {
            for (let c = 0; c < 3; c += 1) sums[c] += rgba[4 * (y * width + x) + c];
            count += 1;
          }
        }
        out.push(...sums.map((sum) => Math.floor((sum + Math.floor(count / 2)) / count)), 255);
      }
    }
    return out;
  };
  const next = random(23);
  // depth, file size, box, the size shown
  for (const [depth, width, height, box, shown] of [
    [24, 97, 61, [40, 40], [40, 25]],
    [24, 61, 97, [40, 40], [25, 40]],
    [8, 17, 9, [5, 100], [5, 3]],
    [24, 1, 300, [10, 10], [1, 10]],
    [4, 300, 2, [7, 7], [7, 1]],
    [24, 33, 20, [33, 20], [33, 20]],
    [8, 12, 8, [1000, 1000], [12, 8]],
  ]) {
    const bytes = makeBmp({ depth, width, height, next });
    for (const engine of engines) {
      const full = engine.decode(bytes);
      const got = engine.decode(bytes, { maxWidth: box[0], maxHeight: box[1] });
      const label = `${depth} bits, ${width} x ${height} in ${box}, simd ${engine.simd}`;
      assert.deepEqual([got.width, got.height], shown, label);
      assert.deepEqual([...got.rgba], shrunk(full, ...shown), label);
    }
  }
});

test('a Blob is held piece by piece, as the bytes would be, or refused when it ends early', async () => {
  const bytes = makeBmp({ depth: 24, width: 700, height: 1000, next: random(8) }); // 2.1 MB: three pieces of 1 MiB
  for (const engine of engines) {
    const reported = [];
    const held = await engine.holdBlob(new Blob([bytes]), { onProgress: (done, total) => reported.push([done, total]) });
    assert.deepEqual(reported, [[1 << 20, bytes.length], [2 << 20, bytes.length], [bytes.length, bytes.length]]);
    assert.ok(Buffer.from(held.view()).equals(bytes));
    assert.deepEqual(engine.brighten(held, { red: 70 }), engine.brighten(bytes, { red: 70 }));
    held.release();
  }
  // A stream without a byte reader is read in slices; one that ends early
  // is a file that got shorter, and nothing is held.
  class NoByteReader extends Blob {
    stream() { return new ReadableStream({ pull: (controller) => controller.close() }); }
  }
  class EndsEarly extends Blob {
    stream() { return new Blob([bytes.subarray(0, 1000)]).stream(); }
  }
  const sliced = await engines[0].holdBlob(new NoByteReader([bytes]));
  assert.ok(Buffer.from(sliced.view()).equals(bytes));
  sliced.release();
  await assert.rejects(engines[0].holdBlob(new EndsEarly([bytes])), { name: 'QuindleError', message: 'the file got shorter while it was read' });
  await assert.rejects(engines[0].holdBlob(bytes), /^TypeError: holdBlob takes a Blob or a File, not an object$/);
  await assert.rejects(engines[0].holdBlob(new Blob([bytes]), { onProgress: 1 }), /onProgress must be a function/);
});

test('a Blob whose size reads otherwise after the first time is held whole as its bytes are', async () => {
  const bytes = makeBmp({ depth: 24, width: 700, height: 1000, next: random(9) }); // three pieces of 1 MiB
  // Sizes read after the first: a third of it, twice it.
  const later = [(size) => Math.floor(size / 3), (size) => 2 * size];
  for (const sizeLater of later) {
    class Changing extends Blob {
      #reads = 0;
      get size() { return (this.#reads += 1) === 1 ? super.size : sizeLater(super.size); }
    }
    // Through the byte reader, and in slices.
    class ChangingSliced extends Changing {
      stream() { throw new TypeError('no stream'); }
    }
    for (const Kind of [Changing, ChangingSliced]) {
      const held = await engines[0].holdBlob(new Kind([bytes]));
      assert.ok(Buffer.from(held.view()).equals(bytes), `${Kind.name}, later ${sizeLater(bytes.length)}`);
      held.release();
    }
  }
});

test('an empty input and a hostile size are refused in the tool\'s words', () => {
  assert.throws(() => engines[0].brighten(new Uint8Array(0), { name: 'empty.bmp' }), /an empty file, not a BMP/);
  const huge = makeBmp({ depth: 24, width: 1, height: 1, next: () => 0 });
  new DataView(huge.buffer).setInt32(18, 100000, true);
  new DataView(huge.buffer).setInt32(22, 100000, true);
  assert.throws(() => engines[0].decode(huge, { name: 'huge.bmp' }), /exceeds the limit/);
  // Within the pixel limit but far beyond the bytes: refused by the output
  // limit, with how to lift it; once lifted, the missing rows stay white.
  new DataView(huge.buffer).setInt32(18, 9000, true);
  new DataView(huge.buffer).setInt32(22, 9000, true);
  // Balance writes what brighten writes, under the same limit.
  for (const job of [() => engines[0].brighten(huge), () => engines[1].scale(huge, { percent: 10 }),
    () => engines[0].balance(huge), () => engines[1].balance(huge, { neutralColour: { red: 9, green: 9, blue: 9 } })]) {
    assert.throws(job, (error) => {
      assert.ok(error instanceof QuindleError);
      assert.match(error.message, /9000 x 9000 pixels at 24 bits: 243000054 bytes .* maxOutputBytes/);
      return true;
    });
  }
  assert.throws(() => engines[0].brighten(huge, { maxOutputBytes: -1 }), RangeError);
  assert.equal(engines[0].balance(huge, { maxOutputBytes: Infinity }).bytes.length, 54 + 9000 * 27000);
  const { bytes, warnings } = engines[0].brighten(huge, { red: 50, maxOutputBytes: Infinity });
  assert.equal(bytes.length, 54 + 9000 * 27000);
  assert.equal(warnings.length, 1);
  // A file that holds its pixels passes any limit.
  const real = makeBmp({ depth: 24, width: 40, height: 30, next: random(3) });
  assert.equal(engines[1].brighten(real, { maxOutputBytes: 0 }).bytes.length, real.length);
});

test('a held file serves many jobs; a held result is read where it lies', () => {
  const next = random(11);
  const bytes = makeBmp({ depth: 8, width: 37, height: 5, next, cutShort: 9 });
  for (const engine of engines) {
    const held = engine.hold(bytes);
    const expected = engine.brighten(bytes, { red: 130, blue: 40 });
    for (let round = 0; round < 2; round += 1) {
      assert.deepEqual(engine.brighten(held, { red: 130, blue: 40 }), expected);
      const { file, warnings } = engine.brighten(held, { red: 130, blue: 40, hold: true });
      assert.deepEqual(warnings, expected.warnings);
      assert.ok(Buffer.from(file.view()).equals(expected.bytes));
      // Decoded in place, as the page draws it.
      const shown = engine.decode(file, { view: true });
      assert.deepEqual([...shown.rgba], [...engine.decode(expected.bytes).rgba]);
      file.release();
    }
    assert.deepEqual(engine.info(held, { name: 'held.bmp' }), engine.info(bytes, { name: 'held.bmp' }));
    held.release();
    assert.throws(() => engine.brighten(held), TypeError);
  }
});

test('a refusal is refused, a job beyond the engine\'s means cannot be done', () => {
  const huge = makeBmp({ depth: 24, width: 1, height: 1, next: () => 0 });
  new DataView(huge.buffer).setInt32(18, 100000, true);
  new DataView(huge.buffer).setInt32(22, 100000, true);
  const small = makeBmp({ depth: 24, width: 2, height: 2, next: () => 7 });
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...new Array(60).fill(0)]);
  const cases = [
    ['an empty file', () => engines[0].brighten(new Uint8Array(0)), 'refused', /an empty file, not a BMP/],
    ['a PNG', () => engines[1].brighten(png), 'refused', /this is a PNG file, not a BMP/],
    ['too many pixels to scale', () => engines[1].scale(huge, { percent: 50 }), 'refused', /exceeds the limit/],
    ['too many pixels to show', () => engines[1].decode(huge), 'refused', /exceeds the limit/],
    ['a new size beyond the limit', () => engines[0].scale(small, { width: 40000 }), 'cannot-do', /the new size would exceed the limit/],
  ];
  for (const [what, job, status, message] of cases) {
    assert.throws(job, (error) => {
      assert.ok(error instanceof QuindleError, what);
      assert.equal(error.status, status, what);
      assert.match(error.message, message, what);
      return true;
    });
  }
});

test('measure and balance give the tool\'s statistics, percentages and bytes', () => {
  const names = ['g/rgb24.bmp', 'g/pal8.bmp', 'g/pal4rle.bmp', 'g/pal8topdown.bmp', 'g/rgb16-565.bmp', 'q/rgba32abf.bmp'];
  const output = path.join(scratch, 'balanced.bmp');
  for (const name of names) {
    const file = path.join(suite, name);
    const bytes = readFileSync(file);
    const stats = runTool(['info', '--stats', '--json', file]);
    assert.equal(stats.status, 0, stats.stderr.toString());
    const expected = JSON.parse(stats.stdout.toString())[0].stats;
    for (const engine of engines) {
      const measured = engine.measure(bytes, { point: { x: 5, y: 7 } });
      ['red', 'green', 'blue'].forEach((channel, n) => {
        assert.deepEqual([...measured.histogram.subarray(256 * n, 256 * (n + 1))], expected[channel].histogram, `${name} ${channel}`);
      });
      assert.deepEqual(measured.grayWorld, expected.gray_world, name);
      assert.deepEqual(measured.whitePatch, expected.white_patch, name);
      for (const [options, args] of [[{}, []], [{ method: 'white-patch', percentile: 3 }, ['--method', 'white-patch', '--percentile', '3']],
        [{ neutral: { x: 5, y: 7 } }, ['--neutral', '5,7']]]) {
        rmSync(output, { force: true });
        const run = runTool(['balance', file, '-o', output, ...args]);
        assert.equal(run.status, 0, run.stderr.toString());
        const [, red, green, blue] = run.stdout.toString().match(/red (\d+) green (\d+) blue (\d+)/).map(Number);
        const balanced = engine.balance(bytes, options);
        assert.deepEqual(balanced.percentages, { red, green, blue }, `${name} ${args}`);
        assert.ok(Buffer.from(balanced.bytes).equals(readFileSync(output)), `${name} ${args}: bytes differ`);
      }
    }
  }
  assert.throws(() => engines[0].measure(readFileSync(path.join(suite, 'g/rgb24.bmp')), { percentile: 0 }), RangeError);
  assert.throws(() => engines[0].balance(new Uint8Array([1, 2, 3])), (error) => error instanceof QuindleError && error.status === 'refused');
});
