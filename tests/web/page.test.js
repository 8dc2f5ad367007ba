// The page in headless Chromium: files of several forms uploaded, sliders
// moved by keyboard, by value and by touch, the download compared byte for
// byte with the native tool's output, a PNG refused in the tool's words,
// files replacing each other and stopped, a 6000 x 4000 file without a long
// main-thread task, the tab's memory, phones, dark mode and zoom with
// axe-core, the policy that keeps page and worker from any other origin, and
// no request beyond 127.0.0.1.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { makeBmp, pageBuild, random, root, runTool, suite } from './support/bmp-files.js';
import { launchBrowser, openPage, servePage } from './support/browser.js';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const screenshots = path.join(root, 'tests/web/screenshots');

const scratch = mkdtempSync(path.join(tmpdir(), 'quindle-page-'));
let server;
let browser;
let session;

before(async () => {
  server = await servePage();
  browser = await launchBrowser();
  session = await openPage(browser, server.address);
});

after(async () => {
  await browser?.close();
  server?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

function nativeBrightness(file, [red, green, blue]) {
  const output = path.join(scratch, 'native.bmp');
  const run = runTool(['brightness', '-q', file, '-o', output, '-r', `${red}`, '-g', `${green}`, '-b', `${blue}`]);
  assert.equal(run.status, 0, run.stderr.toString());
  return readFileSync(output);
}

async function percents(page) {
  return Promise.all(['red', 'green', 'blue'].map(async (c) => Number(await page.inputValue(`#${c}-percent`))));
}

// The file behind #download once the latest result is ready.
async function downloaded(page, timeout = 30000) {
  await page.waitForSelector('#download[href]', { timeout });
  const [download] = await Promise.all([page.waitForEvent('download', { timeout }), page.click('#download')]);
  const saved = path.join(scratch, 'downloaded.bmp');
  await download.saveAs(saved);
  return { name: download.suggestedFilename(), bytes: readFileSync(saved) };
}

async function upload(page, file) {
  await page.setInputFiles('#file', file);
  await page.waitForSelector('#channels:not([disabled])', { timeout: 60000 });
}

// A 6000 x 4000 file at 24 bits (72 MB), made once: a gradient with noise,
// as random bytes for all of it would take long to make.
let large = null;
function largeFile() {
  if (large !== null) return large;
  large = path.join(scratch, 'large.bmp');
  const next = random(6000);
  const image = makeBmp({ depth: 24, width: 6000, height: 4000, next: () => 0 });
  for (let i = 54; i < image.length; i += 1) image[i] = (i * 7 + (i >> 12)) & 255 ^ (i % 97 === 0 ? next(256) : 0);
  writeFileSync(large, image);
  return large;
}

// Where things are on screen, in CSS pixels.
function layout(page) {
  return page.evaluate(() => {
    const rect = (element) => {
      const { left, right, top, bottom, width, height } = element.getBoundingClientRect();
      return { left, right, top, bottom, width, height };
    };
    const controls = [...document.querySelectorAll('main input:not(#file), main button, main .button, #file-name')];
    return {
      viewport: { width: window.innerWidth, height: window.innerHeight },
      scrollWidth: document.documentElement.scrollWidth,
      controls: controls.map((element) => ({ id: element.id || element.textContent, ...rect(element) })),
      before: rect(document.getElementById('before')),
      after: rect(document.getElementById('after')),
    };
  });
}

test('files of several forms: sliders by keyboard and by value give the tool\'s bytes', async () => {
  const { page } = session;
  const files = ['g/pal1.bmp', 'g/pal4.bmp', 'g/pal8.bmp', 'g/rgb16-565.bmp', 'g/rgb24.bmp', 'g/rgb32.bmp', 'q/rgb24largepal.bmp']
    .map((name) => path.join(suite, name));
  for (const [n, file] of files.entries()) {
    await upload(page, file);
    await page.click('#reset');
    // By keyboard: focus a slider and step it.
    await page.focus('#red');
    for (let i = 0; i < 3 + n; i += 1) await page.keyboard.press('ArrowRight');
    await page.focus('#blue');
    await page.keyboard.press('Home');
    // By value, on a slider and in a number field beyond the slider's range.
    await page.fill('#green', '37');
    await page.fill('#blue-percent', `${250 + n}`);
    const values = await percents(page);
    assert.deepEqual(values, [103 + n, 37, 250 + n]);
    const { name, bytes } = await downloaded(page);
    assert.equal(name, `${path.basename(file, '.bmp')}-bright.bmp`);
    assert.ok(bytes.equals(nativeBrightness(file, values)), `${file} at ${values}`);
    assert.equal(await page.textContent('#message'), '');
    assert.match(await page.textContent('#report'), /Loadsyes/);
  }
});

function toolBalance(file, args) {
  const run = runTool(['balance', '--print', file, ...args]);
  assert.equal(run.status, 0, run.stderr.toString());
  return run.stdout.toString().match(/red (\d+) green (\d+) blue (\d+)/).slice(1).map(Number);
}

test('colour balance: Auto and a grey point set the tool\'s percentages; histograms follow the sliders', async () => {
  const { page } = session;
  const file = path.join(suite, 'g/rgb24.bmp');
  await upload(page, file);
  await page.waitForSelector('#balance:not([disabled])');
  await page.waitForSelector('#histogram-before[data-drawn]');
  for (const [button, args] of [['#auto-gray-world', []], ['#auto-white-patch', ['--method', 'white-patch']]]) {
    await page.click(button);
    const values = await percents(page);
    assert.deepEqual(values, toolBalance(file, args), button);
    const { bytes } = await downloaded(page);
    assert.ok(bytes.equals(nativeBrightness(file, values)), `${button} at ${values}`);
  }
  // The sliders stay the user's: a move redraws the after histogram.
  const drawn = await page.getAttribute('#histogram-after', 'data-drawn');
  await page.fill('#green', '80');
  await page.waitForFunction((old) => document.getElementById('histogram-after').dataset.drawn !== old, drawn);
  // A grey point typed in and sent with Enter, then one clicked on the picture.
  await page.fill('#neutral-x', '10');
  await page.fill('#neutral-y', '20');
  await page.press('#neutral-y', 'Enter');
  await page.waitForFunction(() => document.getElementById('balance-message').textContent.startsWith('grey point 10,20'));
  assert.deepEqual(await percents(page), toolBalance(file, ['--neutral', '10,20']));
  await page.click('#actual-size');
  await page.click('#pick-neutral');
  const box = await page.locator('#before').boundingBox();
  await page.mouse.click(box.x + 30.5, box.y + 40.5);
  await page.waitForFunction(() => /^grey point \d+,\d+ /.test(document.getElementById('balance-message').textContent));
  // The pixel under the pointer, within the browser's rounding of its position.
  const [x, y] = (await page.textContent('#balance-message')).match(/(\d+),(\d+)/).slice(1).map(Number);
  assert.ok(Math.abs(x - 30) <= 1 && Math.abs(y - 40) <= 1, `${x},${y}`);
  assert.deepEqual(await percents(page), toolBalance(file, ['--neutral', `${x},${y}`]));
  await page.click('#actual-size');
});

test('a file dropped on the page opens like an uploaded one', async () => {
  const { page } = session;
  const file = path.join(suite, 'g/pal4.bmp');
  const bytes = [...readFileSync(file)];
  await page.click('#reset');
  await page.fill('#green-percent', '-40');
  const dataTransfer = await page.evaluateHandle((content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], 'dropped.bmp', { type: 'image/bmp' }));
    return transfer;
  }, bytes);
  await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer });
  await page.waitForFunction(() => document.getElementById('file-name').textContent === 'dropped.bmp');
  const { name, bytes: got } = await downloaded(page);
  assert.equal(name, 'dropped-bright.bmp');
  assert.ok(got.equals(nativeBrightness(file, [100, -40, 100])));
});

test('a file cut short: the tool\'s bytes, with a warning; an emptied number field waits', async () => {
  const { page } = session;
  const whole = makeBmp({ depth: 24, width: 33, height: 20, next: random(33) });
  const file = path.join(scratch, 'cut.bmp');
  writeFileSync(file, whole.subarray(0, whole.length - 500));
  await upload(page, file);
  await page.click('#reset');
  await page.fill('#red-percent', '130');
  const { bytes } = await downloaded(page);
  assert.ok(bytes.equals(nativeBrightness(file, [130, 100, 100])));
  assert.match(await page.textContent('#message'), /^cut\.bmp: cut short: /);
  // An empty field is no 0: nothing is asked until it holds a number again.
  await page.fill('#red-percent', '');
  assert.match(await page.textContent('#message'), /whole number/);
  assert.notEqual(await page.getAttribute('#download', 'href'), null);
  await page.fill('#red-percent', '0');
  await page.fill('#blue-percent', '-2147483648');
  const { bytes: extremes } = await downloaded(page);
  assert.ok(extremes.equals(nativeBrightness(file, [0, 100, -2147483648])));
});

test('a PNG is refused in #message with the tool\'s words', async () => {
  const { page } = session;
  const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489', 'hex');
  writeFileSync(path.join(scratch, 'photo.png'), png);
  // The page has no shell to suggest an ImageMagick command in: the tool's
  // words on a system without ImageMagick.
  const run = runTool(['brightness', 'photo.png', '-o', 'out.bmp'],
    { cwd: scratch, env: { ...process.env, PATH: scratch } });
  const expected = run.stderr.toString().trim().replace(/^quindle-bmp: /, '');
  await page.setInputFiles('#file', { name: 'photo.png', mimeType: 'image/png', buffer: png });
  await page.waitForFunction(() => document.getElementById('message').textContent !== '');
  assert.equal(await page.textContent('#message'), expected);
  assert.match(expected, /this is a PNG file, not a BMP/);
  assert.equal(await page.getAttribute('#download', 'href'), null);
  assert.equal(await page.isDisabled('#red'), true);
});

test('a 6000 x 4000 file is handled without a main-thread task over 200 ms', async () => {
  const { page } = session;
  const file = largeFile();
  // The observer does see a long task: a busy main thread of 250 ms.
  await page.evaluate(() => setTimeout(() => { const end = performance.now() + 250; while (performance.now() < end); }, 0));
  await page.waitForFunction(() => window.longestTask >= 200);
  await page.evaluate(() => { window.longestTask = 0; });
  await upload(page, file);
  for (let i = 0; i < 5; i += 1) await page.keyboard.press('ArrowLeft');
  await page.fill('#red', '160');
  const values = await percents(page);
  const { bytes } = await downloaded(page, 120000);
  assert.ok(bytes.equals(nativeBrightness(file, values)));
  const longest = await page.evaluate(() => window.longestTask);
  assert.ok(longest < 200, `a main-thread task took ${longest} ms`);
  // Shown at the size of its frame, not with 24 million pixels.
  const shown = await page.evaluate(() => ['before', 'after'].map((id) => {
    const canvas = document.getElementById(id);
    return [canvas.width, canvas.height, Math.ceil(canvas.parentElement.clientWidth * devicePixelRatio)];
  }));
  for (const [width, height, frame] of shown) {
    assert.ok(width <= frame && width > frame / 2 && Math.abs(width / height - 1.5) < 0.01, `${width} x ${height} in ${frame}`);
  }
});

test('a file wider than its frame is shown at the frame\'s size, and at every pixel in actual size', async () => {
  const { page } = session;
  const file = path.join(scratch, 'banner.bmp');
  writeFileSync(file, makeBmp({ depth: 24, width: 1500, height: 100, next: random(15) }));
  await upload(page, file);
  await page.waitForSelector('#download[href]');
  const sizes = () => page.evaluate(() => ['before', 'after'].map((id) => document.getElementById(id).width));
  const frame = await page.evaluate(() => Math.ceil(document.getElementById('before').parentElement.clientWidth * devicePixelRatio));
  assert.deepEqual(await sizes(), [frame, frame]);
  // A grey point clicked on the shrunk picture is the file's pixel under it.
  await page.click('#pick-neutral');
  const box = await page.locator('#before').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => /^grey point \d+,\d+ /.test(document.getElementById('balance-message').textContent));
  const [x, y] = (await page.textContent('#balance-message')).match(/(\d+),(\d+)/).slice(1).map(Number);
  const slack = Math.ceil(1500 / box.width) + 1;
  assert.ok(Math.abs(x - 750) <= slack && Math.abs(y - 50) <= slack, `${x},${y}`);
  assert.deepEqual(await percents(page), toolBalance(file, ['--neutral', `${x},${y}`]));
  await page.waitForSelector('#download[href]');
  await page.check('#actual-size');
  await page.waitForFunction(() => ['before', 'after'].every((id) => document.getElementById(id).width === 1500));
  await page.waitForSelector('#download[href]');
  await page.uncheck('#actual-size');
  await page.waitForFunction((width) => ['before', 'after'].every((id) => document.getElementById(id).width === width), frame);
});

test('a new file clears the old at once, shows progress, stops on Escape; the last one chosen wins', async () => {
  const { page } = session;
  const small = path.join(suite, 'g/rgb24.bmp');
  await upload(page, path.join(suite, 'g/pal8.bmp'));
  await page.waitForSelector('#download[href]');
  const shownNow = () => page.evaluate(() => ({
    report: document.getElementById('report').textContent,
    sizes: ['before', 'after'].map((id) => document.getElementById(id).width),
    download: document.getElementById('download').hasAttribute('href'),
    balance: !document.getElementById('balance').disabled ||
      ['before', 'after'].some((which) => document.getElementById(`histogram-${which}`).hasAttribute('data-drawn')),
  }));
  // The change handler has run when setInputFiles returns: nothing of
  // pal8.bmp is left on screen.
  await page.setInputFiles('#file', largeFile());
  assert.deepEqual(await shownNow(), { report: 'Filelarge.bmp: opening…', sizes: [1, 1], download: false, balance: false });
  await page.waitForSelector('#progress:not([hidden])');
  assert.match(await page.textContent('#progress-label'), /^(Reading large\.bmp: \d+ %|Decoding large\.bmp…)$/);
  await page.keyboard.press('Escape');
  assert.equal(await page.textContent('#message'), 'stopped: large.bmp was not opened');
  assert.deepEqual(await shownNow(), { report: 'Filenone yet', sizes: [1, 1], download: false, balance: false });
  assert.equal(await page.isHidden('#progress'), true);
  // Chosen while the large one opens, the small one is the one shown.
  await page.setInputFiles('#file', largeFile());
  await page.setInputFiles('#file', small);
  await page.click('#reset');
  const { bytes } = await downloaded(page);
  assert.ok(bytes.equals(nativeBrightness(small, [100, 100, 100])));
  await page.waitForTimeout(1500);
  assert.match(await page.textContent('#report'), /^Filergb24\.bmp/);
  assert.deepEqual((await shownNow()).sizes, [127, 127]);
});

// The renderers' resident memory (the page and its worker live in one),
// read from /proc: the peak (VmHWM, reset before each file) over the empty
// page, and what is left once a small file replaced a large one. The peak
// is the file and its result in the engine and little more: the pictures
// are shrunk to their frames as their rows are decoded, the file is read
// into the engine through one buffer, and the download leaves the tab a
// piece at a time. At most 4 times the file (about 3 times is measured).
test('the tab\'s peak is at most 4 times the file; a small file gives it back', async (t) => {
  const browser2 = await launchBrowser();
  try {
    const { page } = await openPage(browser2, server.address);
    const cdp = await browser2.newBrowserCDPSession();
    const renderers = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
      .filter(({ type }) => type === 'renderer').map(({ id }) => id);
    const field = (pid, name) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]) * 1024;
    const sum = async (name) => (await renderers()).reduce((total, pid) => total + field(pid, name), 0);
    const pageCdp = await page.context().newCDPSession(page);
    const mb = (bytes) => `${(bytes / 2 ** 20).toFixed(0)} MiB`;
    // The empty page with its waiting worker's engine compiled, settled.
    await page.waitForSelector('main[data-engine="ready"]');
    await pageCdp.send('HeapProfiler.collectGarbage');
    await page.waitForTimeout(2000);
    const empty = await sum('VmRSS');
    const wide = path.join(scratch, 'wide.bmp');
    writeFileSync(wide, makeBmp({ depth: 24, width: 4096, height: 2048, next: random(4096) }));
    for (const file of [wide, largeFile()]) {
      const size = readFileSync(file).length;
      for (const pid of await renderers()) writeFileSync(`/proc/${pid}/clear_refs`, '5');
      await upload(page, file);
      await page.waitForSelector('#download[href]', { timeout: 60000 });
      await page.fill('#red', '150');
      await page.waitForSelector('#download[href]', { timeout: 60000 });
      const peak = (await sum('VmHWM')) - empty;
      await upload(page, path.join(suite, 'g/pal8.bmp'));
      await page.waitForSelector('#download[href]');
      // Given back within seconds: the ended worker's memory at once, the
      // allocators' caches when idle.
      await pageCdp.send('HeapProfiler.collectGarbage');
      let back = await sum('VmRSS');
      for (let waited = 0; back > 1.1 * empty && waited < 15000; waited += 500) {
        await page.waitForTimeout(500);
        back = await sum('VmRSS');
      }
      t.diagnostic(`${path.basename(file)} (${mb(size)}): empty page ${mb(empty)}, peak ${mb(peak)} above it ` +
        `(${(peak / size).toFixed(2)} x the file), after a small file ${mb(back)}`);
      assert.ok(peak <= 4 * size, `${path.basename(file)}: ${mb(peak)} above the empty page, more than ${mb(4 * size)}`);
      assert.ok(back <= 1.1 * empty, `${path.basename(file)}: ${mb(back)} after, ${mb(empty)} empty`);
    }
  } finally {
    await browser2.close();
  }
});

// Phones, a desktop, 200 % zoom (half the CSS width at twice the pixels),
// light and dark: nothing scrolls sideways, every control is whole, before
// and after are both in view without scrolling, and axe-core finds nothing.
const screens = [
  ['320 light', { viewport: { width: 320, height: 740 }, hasTouch: true, isMobile: true, colorScheme: 'light' }],
  ['320 dark', { viewport: { width: 320, height: 740 }, hasTouch: true, isMobile: true, colorScheme: 'dark' }],
  ['360 light', { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true, colorScheme: 'light' }],
  ['360 dark', { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true, colorScheme: 'dark' }],
  ['1280 light', { viewport: { width: 1280, height: 900 }, colorScheme: 'light' }],
  ['1280 dark', { viewport: { width: 1280, height: 900 }, colorScheme: 'dark' }],
  ['1280 at 200 % zoom', { viewport: { width: 640, height: 450 }, deviceScaleFactor: 2, colorScheme: 'light' }],
];
for (const [name, options] of screens) {
  test(`at ${name}: no sideways scroll, controls whole, before and after in view, axe-core clean`, async () => {
    const { page, context } = await openPage(browser, server.address, options);
    try {
      await upload(page, path.join(root, 'examples/testcard-24.bmp'));
      await page.waitForSelector('#download[href]');
      const { viewport, scrollWidth, controls, before: shownBefore, after: shownAfter } = await layout(page);
      assert.ok(scrollWidth <= viewport.width, `scrolls sideways: ${scrollWidth} in ${viewport.width}`);
      for (const control of controls) {
        assert.ok(control.left >= 0 && control.right <= viewport.width && control.width > 0, `cut off: ${JSON.stringify(control)}`);
      }
      for (const picture of [shownBefore, shownAfter]) {
        assert.ok(picture.top >= 0 && picture.bottom <= viewport.height && picture.height >= 100,
          `not in view: ${JSON.stringify(picture)} in ${JSON.stringify(viewport)}`);
      }
      await page.evaluate(axeSource);
      const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      assert.deepEqual(violations.map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target).join(', ')}`), []);
      mkdirSync(screenshots, { recursive: true });
      await page.screenshot({ path: path.join(screenshots, `page-${name.replace(/[^a-z0-9]+/g, '-')}.png`), fullPage: true });
    } finally {
      await context.close();
    }
  });
}

test('on a phone, a finger moves a slider, and a small picture is enlarged with sharp pixels', async () => {
  const { page, context } = await openPage(browser, server.address,
    { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true });
  try {
    const file = path.join(scratch, 'small.bmp');
    writeFileSync(file, makeBmp({ depth: 24, width: 97, height: 61, next: random(97) }));
    await upload(page, file);
    await page.waitForSelector('#download[href]');
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('before');
      return { width: canvas.width, shownWidth: canvas.getBoundingClientRect().width, rendering: getComputedStyle(canvas).imageRendering };
    });
    assert.equal(shown.width, 97);
    assert.ok(shown.shownWidth > 2.5 * 97, `shown ${shown.shownWidth} px wide`);
    assert.equal(shown.rendering, 'pixelated');
    const slider = await page.locator('#red').boundingBox();
    await page.touchscreen.tap(slider.x + slider.width / 4, slider.y + slider.height / 2);
    const red = Number(await page.inputValue('#red'));
    assert.ok(red > 30 && red < 70, `red at ${red}`);
    assert.equal(Number(await page.inputValue('#red-percent')), red);
    const { bytes } = await downloaded(page);
    assert.ok(bytes.equals(nativeBrightness(file, [red, 100, 100])));
  } finally {
    await context.close();
  }
});

test('neither the page nor its worker reaches another origin; the server sends the policy and only the page\'s files', async () => {
  // Another origin that would answer anyone: only the policy keeps it out.
  const hits = [];
  const other = createServer((request, response) => {
    hits.push(request.url);
    response.setHeader('Access-Control-Allow-Origin', '*');
    response.setHeader('Content-Type', 'text/javascript');
    response.end('export default 1;');
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  const away = `http://127.0.0.1:${other.address().port}/`;
  try {
    const { page } = session;
    await upload(page, path.join(suite, 'g/pal8.bmp'));
    const attempts = (target) => Promise.all([
      fetch(`${target}fetch`).then(() => 'reached', () => 'blocked'),
      import(`${target}import.js`).then(() => 'reached', () => 'blocked'),
    ]);
    assert.deepEqual(await page.evaluate(attempts, away), ['blocked', 'blocked']);
    const worker = page.workers().at(-1);
    assert.match(worker.url(), /\/worker\.js$/);
    assert.deepEqual(await worker.evaluate(attempts, away), ['blocked', 'blocked']);
    await fetch(`${away}control`); // the server does answer
    assert.deepEqual(hits, ['/control']);
  } finally {
    other.close();
  }
  for (const file of ['', 'index.html', 'page.css', 'page.js', 'worker.js', 'engine/index.js', 'engine/quindle-bmp-simd.wasm']) {
    const response = await fetch(`${server.address}${file}`);
    assert.equal(response.status, 200, file);
    assert.match(response.headers.get('content-security-policy'), /^default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self';/);
  }
  for (const file of ['CMakeFiles/', 'Makefile', 'engine/', 'engine/index.d.ts', 'cmake_install.cmake', '..%2fCMakeCache.txt']) {
    assert.equal((await fetch(`${server.address}${file}`)).status, 404, file);
  }
  const port = new URL(server.address).port;
  const taken = spawnSync(path.join(root, 'scripts/serve-page.sh'), ['--no-build', port], { encoding: 'utf8' });
  assert.notEqual(taken.status, 0);
  assert.equal(taken.stderr, `serve-page.sh: cannot listen on 127.0.0.1:${port}: Address already in use\n`);
});

test('opened as a file, the page says in one line how to open it; served, it does not', async () => {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(pageBuild, 'index.html')).href);
    await page.waitForSelector('#not-served', { state: 'visible' });
    assert.match(await page.textContent('#not-served'), /^This page must be served, not opened as a file: run scripts\/serve-page\.sh and open the address it prints\.$/);
  } finally {
    await context.close();
  }
  assert.equal(await session.page.$('#not-served'), null);
});

test('the page shows before and after; a screenshot for the documentation', async () => {
  const { page } = session;
  await upload(page, path.join(root, 'examples/testcard-24.bmp'));
  await page.click('#reset');
  await page.fill('#red', '150');
  await page.fill('#blue', '60');
  await downloaded(page);
  const sizes = await page.evaluate(() => ['before', 'after'].map((id) => {
    const canvas = document.getElementById(id);
    return [canvas.width, canvas.height];
  }));
  assert.deepEqual(sizes, [[320, 240], [320, 240]]);
  // Into the ignored folder of screenshots; the documentation's copy is
  // replaced only when asked (QUINDLE_UPDATE_DOCS=1), so a test run leaves
  // the checkout as it was.
  mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: path.join(screenshots, 'web-page.png'), fullPage: true });
  if (process.env.QUINDLE_UPDATE_DOCS === '1') {
    copyFileSync(path.join(screenshots, 'web-page.png'), path.join(root, 'docs/web-page.png'));
  }
});

test('no request leaves 127.0.0.1', () => {
  const { requests } = session;
  assert.ok(requests.length > 0);
  const away = requests.filter((url) => !/^(http:\/\/127\.0\.0\.1:\d+\/|blob:http:\/\/127\.0\.0\.1:|data:)/.test(url));
  assert.deepEqual(away, []);
});
