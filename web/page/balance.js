// Colour balance on the page: "Auto" per method sets the sliders to the
// percentages the engine chooses from the open file, a grey point is picked
// on the "before" picture (by click or tap, or typed in), and the histograms
// of before and after are drawn as each result arrives.
import { onWorker, postToWorker } from './page.js';

const $ = (id) => document.getElementById(id);
const channels = ['red', 'green', 'blue'];
const colours = { red: 'rgb(220 40 40 / 0.55)', green: 'rgb(30 170 60 / 0.55)', blue: 'rgb(40 80 230 / 0.55)' };

let chosen = null; // what each method chooses for the open file
let size = null;   // the open picture's own width and height, not the canvas's
let picking = false;

function say(text) {
  $('balance-message').textContent = text;
}

// Sets the three percentages as if typed: the page's own listener then asks
// for the result, once.
function apply({ red, green, blue }) {
  const values = { red, green, blue };
  for (const channel of channels) {
    $(channel).value = Math.min(200, Math.max(0, values[channel]));
    $(`${channel}-percent`).value = values[channel];
  }
  $('blue-percent').dispatchEvent(new Event('input'));
}

// Each channel's bins as a filled curve, square-root scaled so that small
// counts still show beside a large peak.
function drawHistogram(canvas, histogram) {
  const context = canvas.getContext('2d');
  const { width, height } = canvas;
  context.clearRect(0, 0, width, height);
  let most = 1;
  for (const count of histogram) most = Math.max(most, count);
  const scale = (height - 1) / Math.sqrt(most);
  channels.forEach((channel, n) => {
    context.beginPath();
    context.moveTo(0, height);
    for (let level = 0; level < 256; level += 1) {
      context.lineTo((level + 0.5) * width / 256, height - Math.sqrt(histogram[256 * n + level]) * scale);
    }
    context.lineTo(width, height);
    context.closePath();
    context.fillStyle = colours[channel];
    context.fill();
  });
  canvas.dataset.drawn = String(performance.now());
}

function setEnabled(enabled) {
  $('balance').disabled = !enabled;
}

// The pixel under a click or tap on the "before" picture, as people see it.
function pointAt(event) {
  const rect = $('before').getBoundingClientRect();
  if (size === null || rect.width === 0 || rect.height === 0) return null;
  const x = Math.floor((event.clientX - rect.left) / rect.width * size.width);
  const y = Math.floor((event.clientY - rect.top) / rect.height * size.height);
  if (x < 0 || y < 0 || x >= size.width || y >= size.height) return null;
  return { x, y };
}

function askNeutral(point) {
  $('neutral-x').value = point.x;
  $('neutral-y').value = point.y;
  say('');
  postToWorker({ type: 'neutral', x: point.x, y: point.y });
}

function setPicking(on) {
  picking = on;
  $('pick-neutral').setAttribute('aria-pressed', String(on));
  $('before').classList.toggle('picking', on);
}

$('auto-gray-world').addEventListener('click', () => chosen && apply(chosen.grayWorld));
$('auto-white-patch').addEventListener('click', () => chosen && apply(chosen.whitePatch));
$('pick-neutral').addEventListener('click', () => setPicking(!picking));
// On the views, not the canvas: each worker gets a fresh canvas.
$('views').addEventListener('click', (event) => {
  if (!picking || event.target.id !== 'before') return;
  const point = pointAt(event);
  if (point !== null) askNeutral(point);
  setPicking(false);
});
$('neutral-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const x = Number($('neutral-x').value);
  const y = Number($('neutral-y').value);
  if (!Number.isInteger(x) || !Number.isInteger(y) || x < 0 || y < 0) {
    say('the point needs two whole numbers from 0: a column and a row from the top left');
    return;
  }
  askNeutral({ x, y });
});

// Nothing of the last file stays: its worker has ended.
function forget() {
  chosen = null;
  size = null;
  setEnabled(false);
  setPicking(false);
  say('');
  for (const which of ['before', 'after']) {
    const canvas = $(`histogram-${which}`);
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
    delete canvas.dataset.drawn;
  }
}

onWorker('start', forget);
onWorker('message', (data) => {
  switch (data.type) {
    case 'refused':
      forget();
      break;
    case 'statistics':
      if (data.which === 'before') {
        // The picture's own size: the canvas may show it smaller.
        size = { width: data.width, height: data.height };
        $('neutral-x').max = data.width - 1;
        $('neutral-y').max = data.height - 1;
        chosen = { grayWorld: data.grayWorld, whitePatch: data.whitePatch };
        const text = (p) => `red ${p.red}, green ${p.green}, blue ${p.blue}`;
        $('auto-gray-world').title = text(data.grayWorld);
        $('auto-white-patch').title = text(data.whitePatch);
        setEnabled(true);
      }
      drawHistogram($(`histogram-${data.which}`), data.histogram);
      break;
    case 'neutral': {
      const { red, green, blue } = data.point;
      say(`grey point ${data.x},${data.y} (red ${red}, green ${green}, blue ${blue})`);
      apply(data.percentages);
      break;
    }
    case 'neutral-failed':
      say(data.message);
      break;
  }
});
