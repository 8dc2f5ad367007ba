// All work on pixels happens here, so the page never waits: reading the file,
// brightening it, decoding before and after with the engine itself and
// drawing them into the page's canvases. Only the latest request is worked
// on; those that arrive while one runs replace each other.
import { createEngine, QuindleError } from './engine/index.js';
import { neutralMessage, statisticsMessage } from './balance-worker.js';

const enginePromise = createEngine();
enginePromise.catch((error) => postMessage({ type: 'broken', message: error.message }));
const canvases = {};
let file = null; // { name, held }: the open file, held in the engine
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
  file?.held.release();
  file = null;
  let held = null;
  try {
    // The file is copied into the engine once, for every slider move after.
    held = engine.hold(new Uint8Array(buffer));
    postMessage({ type: 'report', report: engine.info(held, { name }) });
    const decoded = engine.decode(held, { view: true });
    draw(canvases.before, decoded);
    file = { name, held };
    postMessage({ type: 'opened', name, width: decoded.width, height: decoded.height });
    postMessage(statisticsMessage(engine, held, 'before'));
  } catch (error) {
    held?.release();
    clear(canvases.before);
    clear(canvases.after);
    postMessage({ type: 'refused', name, message: describe(error) });
  }
}

async function brighten({ id, red, green, blue }) {
  const engine = await enginePromise;
  if (file === null) return;
  const started = performance.now();
  let result = null;
  try {
    // The result stays in the engine's memory: it is decoded there for the
    // canvas and copied once, into the Blob.
    const { file: written, warnings } = engine.brighten(file.held, { red, green, blue, hold: true });
    result = written;
    // The histogram first: it is measured where the result lies, before the
    // picture is decoded and copied out.
    postMessage(statisticsMessage(engine, result, 'after', id));
    draw(canvases.after, engine.decode(result, { view: true }));
    const blob = new Blob([result.view()], { type: 'image/bmp' });
    if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(blob);
    postMessage({ type: 'result', id, url: downloadUrl, size: blob.size, warnings,
      milliseconds: performance.now() - started });
  } catch (error) {
    postMessage({ type: 'failed', id, message: describe(error) });
  } finally {
    result?.release();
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
    case 'neutral':
      if (file !== null) postMessage(neutralMessage(await enginePromise, file.held, data));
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
