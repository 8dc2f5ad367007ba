// BMP files made for the tests: every depth and form the tool reads, with
// random sizes, palettes and pixels, some cut short.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const tool = process.env.QUINDLE_TOOL ?? path.join(root, 'build/release/tools/quindle-bmp');
export const npmBuild = path.join(root, 'build/wasm/npm');
export const pageBuild = path.join(root, 'build/wasm/web');
export const suite = path.join(root, 'tests/data/bmpsuite');

// A small deterministic generator, so a failure names a file that can be made again.
export function random(seed) {
  let state = seed >>> 0 || 1;
  return (bound) => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state % bound;
  };
}

// Forms: depth, compression, masks.
export const forms = [
  { name: '1-bit', depth: 1 },
  { name: '4-bit', depth: 4 },
  { name: '8-bit', depth: 8 },
  { name: '16-bit 5-5-5', depth: 16 },
  { name: '16-bit 5-6-5 masks', depth: 16, masks: [0xf800, 0x07e0, 0x001f] },
  { name: '16-bit 4-4-4 masks', depth: 16, masks: [0x0f00, 0x00f0, 0x000f] },
  { name: '24-bit', depth: 24 },
  { name: '32-bit', depth: 32 },
];

export function makeBmp({ depth, masks, width, height, next, cutShort = 0, paletteSize }) {
  const stride = Math.floor((width * depth + 31) / 32) * 4;
  const entries = depth <= 8 ? paletteSize ?? 1 << depth : 0;
  const maskBytes = masks ? 12 : 0;
  const offBits = 14 + 40 + maskBytes + entries * 4;
  const size = offBits + stride * height;
  const bytes = new Uint8Array(size);
  const view = new DataView(bytes.buffer);
  bytes[0] = 0x42;
  bytes[1] = 0x4d;
  view.setUint32(2, size, true);
  view.setUint32(10, offBits, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, depth, true);
  view.setUint32(30, masks ? 3 : 0, true);
  view.setUint32(34, stride * height, true);
  view.setInt32(38, 2835 + next(2000), true);
  view.setInt32(42, 2835, true);
  view.setUint32(46, depth <= 8 && entries !== 1 << depth ? entries : 0, true);
  masks?.forEach((mask, n) => view.setUint32(54 + 4 * n, mask, true));
  for (let i = 14 + 40 + maskBytes; i < size; i += 1) bytes[i] = next(256);
  // Palette entries' reserved bytes stay as random as the rest.
  return cutShort > 0 ? bytes.subarray(0, size - cutShort) : bytes;
}

export function runTool(args, options = {}) {
  const result = spawnSync(tool, args, { encoding: 'buffer', ...options });
  if (result.error) throw result.error;
  return result;
}
