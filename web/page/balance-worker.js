// The worker's side of colour balance: statistics of the open file and of
// each result, both already in the engine's memory, and the percentages that
// make a point of the picture grey.
import { QuindleError } from './engine/index.js';

// The histograms of a file held in the engine, what each method chooses, and
// the picture's own size: the canvases may show it smaller.
export function statisticsMessage(engine, held, which, id = 0) {
  const { histogram, grayWorld, whitePatch, width, height } = engine.measure(held);
  return { type: 'statistics', which, id, histogram, grayWorld, whitePatch, width, height };
}

export function neutralMessage(engine, held, { x, y }) {
  try {
    const { neutral, point, width, height } = engine.measure(held, { point: { x, y } });
    if (neutral === null) {
      return { type: 'neutral-failed', message: `the point ${x},${y} lies outside the ${width} × ${height} picture` };
    }
    return { type: 'neutral', x, y, point, percentages: neutral };
  } catch (error) {
    const message = error instanceof QuindleError || error instanceof RangeError ? error.message : `unexpected failure: ${error.message}`;
    return { type: 'neutral-failed', message };
  }
}
