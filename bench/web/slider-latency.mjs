// In the page, in headless Chromium: the time from a slider change to the
// updated result (after canvas drawn, download ready) for a 1-megapixel file
// at 24 and 8 bits, and for 6000 x 4000 at 24 bits; then to the after
// histogram drawn at 1 megapixel. Prints Markdown tables and the load.
// Needs the wasm build and tests/web's `npm ci`. Usage: node slider-latency.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeBmp, random } from '../../tests/web/support/bmp-files.js';
import { launchBrowser, openPage, servePage } from '../../tests/web/support/browser.js';

const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-latency-'));
const server = await servePage();
const browser = await launchBrowser();
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// Moves the red slider `count` times, each time waiting until `id`'s
// `attribute` changes (with `present`, until it is there again).
async function timeChanges(page, count, id, attribute, present) {
  return page.evaluate(async ([count, id, attribute, present]) => {
    const slider = document.getElementById('red');
    const element = document.getElementById(id);
    const results = [];
    for (let i = 0; i < count; i += 1) {
      const start = performance.now();
      const ready = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (!present || element.hasAttribute(attribute)) {
            observer.disconnect();
            resolve();
          }
        });
        observer.observe(element, { attributes: true, attributeFilter: [attribute] });
      });
      slider.value = String(60 + 5 * i);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      await ready;
      results.push(performance.now() - start);
    }
    return results;
  }, [count, id, attribute, present]);
}

async function table(page, title, id, attribute, present, cases) {
  console.log(`| file | ${title}, median | slowest | changes |`);
  console.log('|---|---|---|---|');
  for (const [label, depth, width, height, changes] of cases) {
    const file = path.join(scratch, `latency-${depth}-${width}.bmp`);
    writeFileSync(file, makeBmp({ depth, width, height, next: random(depth * width) }));
    await page.setInputFiles('#file', file);
    // The first result of a file comes after its first histogram.
    await page.waitForSelector('#download[href]', { timeout: 120000 });
    const times = await timeChanges(page, changes, id, attribute, present);
    console.log(`| ${label} | ${median(times).toFixed(0)} ms | ${Math.max(...times).toFixed(0)} ms | ${changes} |`);
  }
  console.log('');
}

try {
  const { page } = await openPage(browser, server.address);
  const megapixel = [['1 megapixel, 24-bit (1000 x 1000)', 24, 1000, 1000, 21], ['1 megapixel, 8-bit (1000 x 1000)', 8, 1000, 1000, 21]];
  await table(page, 'slider change to result', 'download', 'href', true,
    [...megapixel, ['6000 x 4000, 24-bit', 24, 6000, 4000, 5]]);
  await table(page, 'slider change to histogram drawn', 'histogram-after', 'data-drawn', false, megapixel);
  console.log(`Load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]}`);
} finally {
  await browser.close();
  server.stop();
  rmSync(scratch, { recursive: true, force: true });
}
