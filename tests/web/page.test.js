// The page in headless Chromium: files of several forms uploaded, sliders
// moved by keyboard and by value, the download compared byte for byte with
// the native tool's output, a PNG refused in the tool's words, a 6000 x 4000
// file without a long main-thread task, and no request beyond 127.0.0.1.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeBmp, random, root, runTool, suite } from './support/bmp-files.js';
import { launchBrowser, openPage, servePage } from './support/browser.js';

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
  await page.waitForSelector('#channels:not([disabled])');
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
  const file = path.join(scratch, 'large.bmp');
  const next = random(6000);
  const image = makeBmp({ depth: 24, width: 6000, height: 4000, next: () => 0 });
  // A gradient with noise: random bytes for all 72 MB would take long to make.
  for (let i = 54; i < image.length; i += 1) image[i] = (i * 7 + (i >> 12)) & 255 ^ (i % 97 === 0 ? next(256) : 0);
  writeFileSync(file, image);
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
  mkdirSync(path.join(root, 'docs'), { recursive: true });
  await page.screenshot({ path: path.join(root, 'docs/web-page.png'), fullPage: true });
});

test('no request leaves 127.0.0.1', () => {
  const { requests } = session;
  assert.ok(requests.length > 0);
  const away = requests.filter((url) => !/^(http:\/\/127\.0\.0\.1:\d+\/|blob:http:\/\/127\.0\.0\.1:|data:)/.test(url));
  assert.deepEqual(away, []);
});
