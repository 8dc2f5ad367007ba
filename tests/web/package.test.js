// The npm package as users get it: packed with `npm pack`, installed from the
// tarball into a project of its own, imported by name there; its README's
// snippets run as written, CommonJS, and its types checked by TypeScript.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { npmBuild, root, runTool, suite } from './support/bmp-files.js';

const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-npm-'));
const project = path.join(scratch, 'project');
let packedFiles;

// Packed once, installed into a project of its own (an ES module project:
// CommonJS files there end in .cjs).
before(() => {
  const packed = JSON.parse(execFileSync('npm', ['pack', '--json', '--pack-destination', scratch, npmBuild], { encoding: 'utf8' }));
  packedFiles = packed[0].files.map((entry) => entry.path).sort();
  mkdirSync(project);
  writeFileSync(path.join(project, 'package.json'), JSON.stringify({ name: 'user', private: true, type: 'module' }));
  execFileSync('npm', ['install', '--no-audit', '--no-fund', '--offline', path.join(scratch, packed[0].filename)], { cwd: project });
});

after(() => rmSync(scratch, { recursive: true, force: true }));

function node(args) {
  return spawnSync(process.execPath, args, { cwd: project, encoding: 'utf8' });
}

test('the packed package installs and runs brighten, info and scale', () => {
  assert.deepEqual(packedFiles, ['LICENSE', 'README.md', 'index.d.ts', 'index.js', 'package.json', 'quindle-bmp-simd.wasm', 'quindle-bmp.wasm', 'require.cjs']);
  const input = path.join(suite, 'g/pal8.bmp');
  writeFileSync(path.join(project, 'use.js'), `
    import { readFileSync, writeFileSync } from 'node:fs';
    import { brighten, info, scale } from 'quindle-bmp';
    const input = readFileSync(${JSON.stringify(input)});
    const { bytes } = await brighten(input, { red: 130, green: 90, blue: 0 });
    writeFileSync('bright.bmp', bytes);
    writeFileSync('half.bmp', (await scale(input, { percent: 50 })).bytes);
    console.log(JSON.stringify(await info(input)));
  `);
  const report = JSON.parse(execFileSync('node', ['use.js'], { cwd: project, encoding: 'utf8' }));
  assert.equal(report.depth, 8);
  assert.equal(report.loads, true);
  runTool(['brightness', '-q', input, '-o', path.join(scratch, 'native.bmp'), '-r', '130', '-g', '90', '-b', '0']);
  assert.ok(readFileSync(path.join(project, 'bright.bmp')).equals(readFileSync(path.join(scratch, 'native.bmp'))));
  runTool(['scale', input, '-o', path.join(scratch, 'half.bmp'), '--percent', '50']);
  assert.ok(readFileSync(path.join(project, 'half.bmp')).equals(readFileSync(path.join(scratch, 'half.bmp'))));
  // The types name every export.
  const types = readFileSync(path.join(project, 'node_modules/quindle-bmp/index.d.ts'), 'utf8');
  for (const name of ['brighten', 'info', 'scale', 'decode', 'createEngine', 'simdSupported', 'QuindleError', 'Engine']) {
    assert.match(types, new RegExp(`export (async )?(function|class) ${name}\\b`));
  }
});

// Every fenced snippet of the README (and of docs/web.md), run as written
// beside a photo.bmp and a photo.png: js as an ES module, cjs as CommonJS.
test('the README\'s snippets run as written', () => {
  copyFileSync(path.join(suite, 'g/rgb24.bmp'), path.join(project, 'photo.bmp'));
  writeFileSync(path.join(project, 'photo.png'), Buffer.from('89504e470d0a1a0a0000000d4948445200000001', 'hex'));
  const snippets = [path.join(npmBuild, 'README.md'), path.join(root, 'docs/web.md')].flatMap((file) =>
    [...readFileSync(file, 'utf8').matchAll(/^```(js|cjs)\n([\s\S]*?)^```$/gm)].map(([, kind, code], n) => ({ file, n, kind, code })));
  assert.ok(snippets.length >= 4, `${snippets.length} snippets`);
  for (const { file, n, kind, code } of snippets) {
    const script = `snippet-${path.basename(file)}-${n}.${kind === 'js' ? 'mjs' : 'cjs'}`;
    writeFileSync(path.join(project, script), code);
    rmSync(path.join(project, 'photo-bright.bmp'), { force: true });
    const run = node([script]);
    assert.equal(run.status, 0, `${file}, snippet ${n + 1}:\n${run.stderr}`);
    if (code.includes('photo-bright.bmp')) assert.ok(readFileSync(path.join(project, 'photo-bright.bmp')).length > 54);
    if (code.includes('photo.png')) assert.match(run.stderr, /this is a PNG file, not a BMP/);
  }
});

// require() of an ES module works on a Node that can do it, and gives a
// clear message on one that cannot (or is told not to).
test('CommonJS: require works where Node requires ES modules, and says why where it does not', () => {
  writeFileSync(path.join(project, 'required.cjs'), `
    const { info } = require('quindle-bmp');
    info(require('node:fs').readFileSync('photo.bmp')).then((report) => console.log(report.width));
  `);
  const refusal = /quindle-bmp is an ES module: this Node cannot require\(\) it; use import, or await import\('quindle-bmp'\)/;
  if (process.features.require_module === true) {
    const run = node(['required.cjs']);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout.trim(), '127');
    const told = node(['--no-experimental-require-module', 'required.cjs']);
    assert.notEqual(told.status, 0);
    assert.match(told.stderr, refusal);
  } else {
    const run = node(['required.cjs']);
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, refusal);
  }
});

// The declarations turn away at compile time what the engine refuses at run time.
test('TypeScript accepts the documented calls and rejects what fails at run time', () => {
  writeFileSync(path.join(project, 'typed.ts'), `
    import { brighten, createEngine, decode, scale, type HeldFile } from 'quindle-bmp';
    const input = new Uint8Array(0);
    await scale(input, { fit: 10 });
    await scale(input, { width: 5, height: undefined });
    // @ts-expect-error two modes at once
    await scale(input, { fit: 10, width: 5 });
    // @ts-expect-error no mode
    await scale(input, {});
    // @ts-expect-error a string for a number
    await brighten(input, { red: '120' });
    // @ts-expect-error a misspelt key
    await brighten(input, { Red: 120 });
    // @ts-expect-error null for the options
    await brighten(input, null);
    await decode(input, { maxWidth: 100, maxHeight: 100 });
    const engine = await createEngine({ simd: false });
    const held: HeldFile = engine.brighten(input, { red: 120, hold: true }).file;
    const bytes: Uint8Array = engine.brighten(held, { red: 120 }).bytes;
    // @ts-expect-error a held result has no bytes
    engine.brighten(held, { hold: true }).bytes;
    const either = engine.brighten(held, { hold: Math.random() > 0.5 });
    // @ts-expect-error either kind of result
    either.bytes;
    await engine.holdBlob(new Blob([]), { onProgress: (done: number, total: number) => done / total });
    console.log(bytes.length);
  `);
  const tsc = path.join(root, 'tests/web/node_modules/typescript/bin/tsc');
  const run = spawnSync(process.execPath, [tsc, '--noEmit', '--strict', '--target', 'es2022', '--module', 'nodenext',
    '--moduleResolution', 'nodenext', '--lib', 'es2022,dom', 'typed.ts'], { cwd: project, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout + run.stderr);
});
