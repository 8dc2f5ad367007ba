// In the page, in headless Chromium: the time from a slider's input event to
// the message that the new picture is drawn, to the frame that shows it (the
// second animation frame after the message: the first one's callbacks run
// before it is painted), and to the download ready, for a 1-megapixel file
// at 24 and 8 bits and for 6000 x 4000 at 24 bits; and, from the same
// changes, the time to the after histogram drawn. Prints two Markdown tables,
// the machine and its load.
// Needs the wasm build and tests/web's `npm ci`. Usage: node slider-latency.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import path from 'node:path';
import { makeBmp, random } from '../../tests/web/support/bmp-files.js';
import { launchBrowser, openPage, servePage } from '../../tests/web/support/browser.js';

const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-latency-'));
const server = await servePage();
const browser = await launchBrowser();
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const ms = (value) => `${value.toFixed(0)} ms`;

try {
  const { page } = await openPage(browser, server.address);
  const histogramRows = [];
  console.log('| file | to the picture drawn, median | to the frame showing it, median | slowest to the frame | to the download ready, median | changes |');
  console.log('|---|---|---|---|---|---|');
  for (const [label, depth, width, height, changes] of [
    ['1 megapixel, 24-bit (1000 x 1000)', 24, 1000, 1000, 21],
    ['1 megapixel, 8-bit (1000 x 1000)', 8, 1000, 1000, 21],
    ['6000 x 4000, 24-bit', 24, 6000, 4000, 7],
  ]) {
    const file = path.join(scratch, `latency-${depth}-${width}.bmp`);
    writeFileSync(file, makeBmp({ depth, width, height, next: random(depth * width) }));
    await page.setInputFiles('#file', file);
    // The first result of a file comes after its first histogram.
    await page.waitForSelector('#download[href]', { timeout: 120000 });
    const times = await page.evaluate(async (count) => {
      const slider = document.getElementById('red');
      const link = document.getElementById('download');
      const busy = document.getElementById('busy');
      const histogram = document.getElementById('histogram-after');
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      // Resolves with the time `done()` first holds after a change.
      const when = (element, attribute, done) => new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (done()) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(element, { attributes: true, attributeFilter: [attribute] });
      });
      const results = [];
      for (let i = 0; i < count; i += 1) {
        await frame();
        const shown = when(busy, 'hidden', () => busy.hidden);
        const ready = when(link, 'href', () => link.hasAttribute('href'));
        const counted = when(histogram, 'data-drawn', () => true);
        const start = performance.now();
        slider.value = String(60 + 5 * i);
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        const shownAt = await shown;
        await frame();
        await frame();
        const frameAt = performance.now();
        const readyAt = await ready;
        const countedAt = await counted;
        results.push([shownAt - start, frameAt - start, readyAt - start, countedAt - start]);
      }
      return results;
    }, changes);
    const column = (n) => times.map((row) => row[n]);
    console.log(`| ${label} | ${ms(median(column(0)))} | ${ms(median(column(1)))} | ${ms(Math.max(...column(1)))} | ` +
      `${ms(median(column(2)))} | ${changes} |`);
    histogramRows.push(`| ${label} | ${ms(median(column(3)))} | ${ms(Math.max(...column(3)))} | ${changes} |`);
  }
  console.log('');
  console.log('| file | to the after histogram drawn, median | slowest | changes |');
  console.log('|---|---|---|---|');
  for (const row of histogramRows) console.log(row);
  console.log('');
  console.log(`Machine: ${cpus()[0].model}, ${cpus().length} cores; load average (1, 5, 15 min) at the end: ` +
    `${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(', ')}`);
} finally {
  await browser.close();
  server.stop();
  rmSync(scratch, { recursive: true, force: true });
}
