// In the page, in headless Chromium: the time from a slider's input event to
// the result's message (after canvas drawn, download ready) and to the frame
// that shows it (the second animation frame after the message: the first
// one's callbacks run before it is painted), for a 1-megapixel file at 24
// and 8 bits and for 6000 x 4000 at 24 bits. Prints a Markdown table.
// Needs the wasm build and tests/web's `npm ci`. Usage: node slider-latency.mjs
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeBmp, random } from '../../tests/web/support/bmp-files.js';
import { launchBrowser, openPage, servePage } from '../../tests/web/support/browser.js';

const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-latency-'));
const server = await servePage();
const browser = await launchBrowser();
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

try {
  const { page } = await openPage(browser, server.address);
  console.log('| file | to the result, median | to the frame showing it, median | slowest to the frame | changes |');
  console.log('|---|---|---|---|---|');
  for (const [label, depth, width, height, changes] of [
    ['1 megapixel, 24-bit (1000 x 1000)', 24, 1000, 1000, 21],
    ['1 megapixel, 8-bit (1000 x 1000)', 8, 1000, 1000, 21],
    ['6000 x 4000, 24-bit', 24, 6000, 4000, 7],
  ]) {
    const file = path.join(scratch, `latency-${depth}-${width}.bmp`);
    writeFileSync(file, makeBmp({ depth, width, height, next: random(depth * width) }));
    await page.setInputFiles('#file', file);
    await page.waitForSelector('#download[href]', { timeout: 120000 });
    const times = await page.evaluate(async (count) => {
      const slider = document.getElementById('red');
      const link = document.getElementById('download');
      const results = [];
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      for (let i = 0; i < count; i += 1) {
        await frame();
        const start = performance.now();
        const ready = new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (link.hasAttribute('href')) {
              observer.disconnect();
              resolve();
            }
          });
          observer.observe(link, { attributes: true, attributeFilter: ['href'] });
        });
        slider.value = String(60 + 5 * i);
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        await ready;
        const result = performance.now() - start;
        await frame();
        await frame();
        results.push([result, performance.now() - start]);
      }
      return results;
    }, changes);
    const toResult = times.map(([result]) => result);
    const toFrame = times.map(([, shown]) => shown);
    console.log(`| ${label} | ${median(toResult).toFixed(0)} ms | ${median(toFrame).toFixed(0)} ms | ` +
      `${Math.max(...toFrame).toFixed(0)} ms | ${changes} |`);
  }
} finally {
  await browser.close();
  server.stop();
  rmSync(scratch, { recursive: true, force: true });
}
