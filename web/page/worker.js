// All work on pixels happens here, so the page never waits: reading the file,
// brightening it, decoding before and after with the engine itself and
// drawing them into the page's canvases. One worker serves one file; the
// page ends it to cancel. Only the latest request is worked on; those that
// arrive while one runs replace each other.
import { createEngine, QuindleError } from './engine/index.js';
import { neutralMessage, statisticsMessage } from './balance-worker.js';

const enginePromise = createEngine();
enginePromise.then(() => postMessage({ type: 'ready' }), (error) => postMessage({ type: 'broken', message: error.message }));
const canvases = {};
let held = null; // the open file, held in the engine
let pending = null;
let scheduled = false;
let running = false;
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

// Decoded at most at the size shown: the page's box in device pixels, or
// every pixel when it asks for actual size (a box of 0).
function shown(box) {
  return box.width > 0 ? { view: true, maxWidth: box.width, maxHeight: box.height } : { view: true };
}

async function open({ name, file, box }) {
  const engine = await enginePromise;
  try {
    // Read in pieces straight into the engine, once, for every slider move after.
    held = await engine.holdBlob(file, {
      onProgress: (done, total) => postMessage({ type: 'progress', done, total }),
    });
    postMessage({ type: 'report', report: engine.info(held, { name }) });
    postMessage({ type: 'decoding' });
    draw(canvases.before, engine.decode(held, shown(box)));
    // Before the page's controls open, so that no failure follows 'opened'.
    postMessage(statisticsMessage(engine, held, 'before'));
    postMessage({ type: 'opened', name });
  } catch (error) {
    held?.release();
    held = null;
    clear(canvases.before);
    clear(canvases.after);
    postMessage({ type: 'refused', name, message: describe(error) });
  }
}

// The download, sent to the browser a piece at a time: a piece is copied
// out of the engine only once the one before has left the tab, so the tab
// never holds a second copy of the whole result beside the file and the
// result. Null when a newer request arrived meanwhile.
const downloadPiece = 4 << 20;
async function download(result) {
  const parts = [];
  for (let start = 0; start < result.length; start += downloadPiece) {
    if (parts.length > 0) {
      // A part can be read once the browser has all of it.
      await parts.at(-1).slice(0, 1).arrayBuffer();
      if (pending !== null) return null;
    }
    // A fresh view each time: other calls may grow the engine's memory.
    parts.push(new Blob([result.view().subarray(start, start + downloadPiece)]));
  }
  return new Blob(parts, { type: 'image/bmp' });
}

async function brighten({ id, red, green, blue, box }) {
  const engine = await enginePromise;
  if (held === null) return;
  const started = performance.now();
  let result = null;
  try {
    // The result stays in the engine's memory: it is decoded where it lies
    // for the canvas, shown, and then sent into the Blob from there.
    const { file: written, warnings } = engine.brighten(held, { red, green, blue, hold: true });
    result = written;
    // The picture first, the histogram next, both from where the result
    // lies, before it is copied out: a slider's move shows soonest.
    draw(canvases.after, engine.decode(result, shown(box)));
    postMessage({ type: 'shown', id, warnings });
    postMessage(statisticsMessage(engine, result, 'after', id));
    const blob = await download(result);
    if (blob === null) return;
    if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(blob);
    postMessage({ type: 'result', id, url: downloadUrl, size: blob.size,
      milliseconds: performance.now() - started });
  } catch (error) {
    postMessage({ type: 'failed', id, message: describe(error) });
  } finally {
    result?.release();
  }
}

// One request at a time: a result waits in the engine until its download
// is made, and a second beside it would double the memory. Requests that
// came meanwhile are run after, the latest of them only.
async function runLatest() {
  scheduled = false;
  if (running) return;
  const request = pending;
  pending = null;
  if (request === null) return;
  running = true;
  try {
    await brighten(request);
  } finally {
    running = false;
    if (pending !== null) schedule();
  }
}

function schedule() {
  if (!scheduled) {
    scheduled = true;
    // Requests already queued behind this one are read first.
    setTimeout(runLatest, 0);
  }
}

onmessage = async ({ data }) => {
  switch (data.type) {
    case 'canvases':
      canvases.before = data.before;
      canvases.after = data.after;
      break;
    case 'open':
      await open(data);
      break;
    case 'redraw':
      if (held !== null) draw(canvases.before, (await enginePromise).decode(held, shown(data.box)));
      break;
    case 'neutral':
      if (held !== null) postMessage(neutralMessage(await enginePromise, held, data));
      break;
    case 'brighten':
      pending = data;
      schedule();
      break;
  }
};
