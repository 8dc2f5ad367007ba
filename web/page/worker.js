// All work on pixels happens here, so the page never waits: reading the file,
// brightening it, decoding before and after with the engine itself and
// drawing them into the page's canvases. Only the latest request is worked
// on; those that arrive while one runs replace each other.
import { createEngine, QuindleError } from './engine/index.js';

const enginePromise = createEngine();
enginePromise.catch((error) => postMessage({ type: 'broken', message: error.message }));
const canvases = {};
let file = null; // { name, bytes }
let pending = null;
let scheduled = false;
let downloadUrl = null;

function draw(canvas, { rgba, width, height }) {
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
}

function clear(canvas) {
  canvas.width = 1;
  canvas.height = 1;
}

function describe(error) {
  return error instanceof QuindleError ? error.message : `unexpected failure: ${error.message}`;
}

async function open({ name, buffer }) {
  const engine = await enginePromise;
  file = null;
  const bytes = new Uint8Array(buffer);
  const report = engine.info(bytes, { name });
  postMessage({ type: 'report', report });
  try {
    const decoded = engine.decode(bytes, { name });
    draw(canvases.before, decoded);
    file = { name, bytes };
    postMessage({ type: 'opened', name, width: decoded.width, height: decoded.height });
  } catch (error) {
    clear(canvases.before);
    clear(canvases.after);
    postMessage({ type: 'refused', name, message: describe(error) });
  }
}

async function brighten({ id, red, green, blue }) {
  const engine = await enginePromise;
  if (file === null) return;
  const started = performance.now();
  try {
    const { bytes, warnings } = engine.brighten(file.bytes, { red, green, blue, name: file.name });
    draw(canvases.after, engine.decode(bytes, { name: file.name }));
    if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(new Blob([bytes], { type: 'image/bmp' }));
    postMessage({ type: 'result', id, url: downloadUrl, size: bytes.length, warnings,
      milliseconds: performance.now() - started });
  } catch (error) {
    postMessage({ type: 'failed', id, message: describe(error) });
  }
}

async function runLatest() {
  scheduled = false;
  const request = pending;
  pending = null;
  if (request !== null) await brighten(request);
}

onmessage = async ({ data }) => {
  switch (data.type) {
    case 'canvases':
      canvases.before = data.before;
      canvases.after = data.after;
      break;
    case 'open':
      pending = null;
      await open(data);
      break;
    case 'brighten':
      pending = data;
      if (!scheduled) {
        scheduled = true;
        // Requests already queued behind this one are read first.
        setTimeout(runLatest, 0);
      }
      break;
  }
};
