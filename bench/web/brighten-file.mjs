// One brightness job through the WebAssembly engine, file to file, as a whole
// process like the native tool: node brighten-file.mjs IN OUT RED GREEN BLUE [plain|simd]
// The result is written from the engine's memory, not copied out first.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { createEngine } = await import(path.resolve(here, '../../build/wasm/npm/index.js'));
const [input, output, red, green, blue, build = 'simd'] = process.argv.slice(2);
const engine = await createEngine({ simd: build === 'simd' });
const { file } = engine.brighten(readFileSync(input), { red: Number(red), green: Number(green), blue: Number(blue), hold: true });
writeFileSync(output, file.view());
file.release();
