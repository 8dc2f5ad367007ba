// The page served by scripts/serve-page.sh and Debian's Chromium, headless,
// driven by playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { root } from './bmp-files.js';

export async function servePage() {
  const server = spawn(path.join(root, 'scripts/serve-page.sh'), ['--no-build', '0'], {
    // Its log of requests would drown the tests' own output.
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/\((http:\/\/127\.0\.0\.1:\d+\/)\)/);
      if (found) resolve(found[1]);
    });
    server.on('exit', (code) => reject(new Error(`the page server stopped with status ${code}`)));
  });
  return { address, stop: () => server.kill() };
}

export function chromiumPath() {
  return process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

export async function launchBrowser() {
  // Root (as in CI) needs --no-sandbox; the page itself is ours. Nothing of
  // the browser's own may call out: only 127.0.0.1 is reached.
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// Every request the page makes, and the longest main-thread task it had.
// `options` are the context's: a phone's viewport, touch, dark mode.
export async function openPage(browser, address, options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 }, ...options });
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  context.on('request', (request) => requests.push(request.url()));
  await page.addInitScript(() => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.goto(address);
  return { page, context, requests };
}
