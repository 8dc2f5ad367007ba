// The npm package as users get it: packed with `npm pack`, installed from the
// tarball into a project of its own, imported by name there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { npmBuild, runTool, suite } from './support/bmp-files.js';

test('the packed package installs and runs brighten, info and scale', () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-npm-'));
  try {
    const packed = JSON.parse(execFileSync('npm', ['pack', '--json', '--pack-destination', scratch, npmBuild], { encoding: 'utf8' }));
    const files = packed[0].files.map((entry) => entry.path).sort();
    assert.deepEqual(files, ['LICENSE', 'README.md', 'index.d.ts', 'index.js', 'package.json', 'quindle-bmp-simd.wasm', 'quindle-bmp.wasm']);
    const project = path.join(scratch, 'project');
    execFileSync('mkdir', [project]);
    writeFileSync(path.join(project, 'package.json'), JSON.stringify({ name: 'user', private: true, type: 'module' }));
    execFileSync('npm', ['install', '--no-audit', '--no-fund', '--offline', path.join(scratch, packed[0].filename)], { cwd: project });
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
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
