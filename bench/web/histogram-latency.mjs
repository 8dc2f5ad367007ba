// In the page, in headless Chromium: the time from a slider change to the
// "after" histogram drawn (result brightened, measured and drawn) for a
// 1-megapixel file at 24 and 8 bits. Prints a Markdown table with the load.
// Needs the wasm build and tests/web's `npm ci`. Usage: node histogram-latency.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeBmp, random } from '../../tests/web/support/bmp-files.js';
import { launchBrowser, openPage, servePage } from '../../tests/web/support/browser.js';

const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-histogram-'));
const server = await servePage();
const browser = await launchBrowser();
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

try {
  const { page } = await openPage(browser, server.address);
  console.log('| file | slider change to histogram drawn, median | slowest | changes |');
  console.log('|---|---|---|---|');
  for (const [label, depth, changes] of [['1 megapixel, 24-bit (1000 x 1000)', 24, 21], ['1 megapixel, 8-bit (1000 x 1000)', 8, 21]]) {
    const file = path.join(scratch, `histogram-${depth}.bmp`);
    writeFileSync(file, makeBmp({ depth, width: 1000, height: 1000, next: random(depth) }));
    await page.setInputFiles('#file', file);
    await page.waitForSelector('#histogram-after[data-drawn]', { timeout: 120000 });
    const times = await page.evaluate(async (count) => {
      const slider = document.getElementById('red');
      const histogram = document.getElementById('histogram-after');
      const results = [];
      for (let i = 0; i < count; i += 1) {
        const start = performance.now();
        const drawn = new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            observer.disconnect();
            resolve();
          });
          observer.observe(histogram, { attributes: true, attributeFilter: ['data-drawn'] });
        });
        slider.value = String(60 + 5 * i);
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        await drawn;
        results.push(performance.now() - start);
      }
      return results;
    }, changes);
    console.log(`| ${label} | ${median(times).toFixed(0)} ms | ${Math.max(...times).toFixed(0)} ms | ${changes} |`);
  }
  console.log(`\nLoad average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]}`);
} finally {
  await browser.close();
  server.stop();
  rmSync(scratch, { recursive: true, force: true });
}
