// The WebAssembly engine in Node against the native tool on 6000 x 4000
// files at 24 and 8 bits (red 120 %, green 100 %, blue 80 %): whole
// processes file to file, the engine's job alone in one process (its result
// copied out as bytes, or read where it lies with `hold`), and the C
// library's job from memory to memory in one native process.
// Prints a Markdown table. Usage: node engine-vs-native.mjs FOLDER
// where FOLDER holds input-24.bmp and input-8.bmp (bench/make_bench_images).
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const tool = path.join(root, 'build/release/tools/quindle-bmp');
const cApi = path.join(root, 'build/release/bench/c_api_memory');
const folder = process.argv[2];
const runs = 7;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// Wall and CPU (user + system) seconds of one process. The shell's `times`
// gives its children's CPU to the millisecond (GNU time only to 10 ms, too
// coarse for a native run of 20 ms).
function timed(command, args) {
  const start = performance.now();
  const run = spawnSync('bash', ['-c', '"$@" > /dev/null || exit 1; times', 'timed', command, ...args], { encoding: 'utf8' });
  const wall = (performance.now() - start) / 1000;
  if (run.status !== 0) throw new Error(run.stderr);
  const seconds = run.stdout.trim().split('\n').pop().split(' ')
    .map((field) => field.match(/^(\d+)m([\d.]+)s$/)).map(([, minutes, rest]) => 60 * Number(minutes) + Number(rest));
  return { wall, cpu: seconds[0] + seconds[1] };
}

function processes(command, args) {
  timed(command, args); // warm-up
  const samples = Array.from({ length: runs }, () => timed(command, args));
  return { wall: median(samples.map((s) => s.wall)), cpu: median(samples.map((s) => s.cpu)) };
}

const { createEngine } = await import(path.join(root, 'build/wasm/npm/index.js'));
const engines = { simd: await createEngine({ simd: true }), plain: await createEngine({ simd: false }) };

// The job in memory: the file copied in, the result copied out as bytes;
// with `hold`, the result is read where it lies (as the page and a file
// writer can) and released.
function inProcess(engine, bytes, count, hold = false) {
  const job = () => {
    const result = engine.brighten(bytes, { red: 120, green: 100, blue: 80, hold });
    result.file?.release();
  };
  job();
  const wall = [];
  const cpu = [];
  for (let i = 0; i < count; i += 1) {
    const usage = process.cpuUsage();
    const start = performance.now();
    job();
    wall.push((performance.now() - start) / 1000);
    const used = process.cpuUsage(usage);
    cpu.push((used.user + used.system) / 1e6);
  }
  return { wall: median(wall), cpu: median(cpu) };
}

const cpuName = execFileSync('sh', ['-c', "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], { encoding: 'utf8' }).trim();
const load = () => loadavg().map((value) => value.toFixed(2)).join(', ');
console.log(`Measured ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC on ${cpuName}, Node ${process.version}; medians of ${runs} runs after one warm-up; CPU is user + system time; load average ${load()} at the start.\n`);
console.log('| file | how | wall | CPU | CPU relative to the native tool |');
console.log('|---|---|---|---|---|');
// What every whole Node process pays before any file: its start and exit,
// and then loading and compiling the engine.
const nodeAlone = processes('node', ['-e', '']);
const engineUrl = pathToFileURL(path.join(root, 'build/wasm/npm/index.js')).href;
const engineLoaded = Object.fromEntries(['simd', 'plain'].map((build) => [build, processes('node', ['--input-type=module', '-e',
  `import { createEngine } from ${JSON.stringify(engineUrl)}; await createEngine({ simd: ${build === 'simd'} });`])]));
for (const depth of [24, 8]) {
  const input = path.join(folder, `input-${depth}.bmp`);
  const output = path.join(folder, `output-${depth}.bmp`);
  const args = [input, output, '120', '100', '80'];
  const native = processes(tool, ['brightness', '-q', input, '-o', output, '-r', '120', '-g', '100', '-b', '80']);
  const nativeBytes = readFileSync(output);
  const rows = [['native tool, file to file', native]];
  if (existsSync(cApi)) {
    const [wall, cpu] = execFileSync(cApi, [input, `${runs}`], { encoding: 'utf8' }).trim().split(' ').map(Number);
    rows.push(['native C library in one process, memory to memory', { wall, cpu }]);
  }
  for (const build of ['simd', 'plain']) {
    rows.push([`wasm ${build} in Node, whole process file to file`, processes('node', [path.join(here, 'brighten-file.mjs'), ...args, build])]);
    if (!readFileSync(output).equals(nativeBytes)) throw new Error(`the ${build} build wrote other bytes at ${depth} bits`);
    rows.push([`wasm ${build} in Node, job in memory`, inProcess(engines[build], readFileSync(input), runs)]);
    rows.push([`wasm ${build} in Node, job in memory, result read in place`, inProcess(engines[build], readFileSync(input), runs, true)]);
  }
  rows.push(['Node starting and exiting, nothing else', nodeAlone]);
  for (const build of ['simd', 'plain']) rows.push([`Node starting, compiling the ${build} engine, exiting`, engineLoaded[build]]);
  for (const [how, { wall, cpu }] of rows) {
    console.log(`| ${depth}-bit 6000 x 4000 | ${how} | ${wall.toFixed(3)} s | ${cpu.toFixed(3)} s | ${(cpu / native.cpu).toFixed(2)} x |`);
  }
  rmSync(output, { force: true });
}
console.log(`\nLoad average ${load()} at the end.`);
