// The page's controls. Pixels never pass through here: a worker reads,
// brightens, decodes and draws into the canvases it was handed. Each file
// gets a worker of its own: opening another file or pressing Escape ends the
// one at work, and with it all the memory the last file took.
const channels = ['red', 'green', 'blue'];
const $ = (id) => document.getElementById(id);

// The script runs: the page was served, not opened as a file.
$('not-served').remove();

let worker = null;
let workerHasFile = false; // a fresh worker takes the first file; any later one gets its own
let fileName = null;
let latest = 0; // the id of the newest request; older results are dropped
let progressTimer = 0;
let working = false; // a file being opened or brightened
const listeners = { message: [], start: [] };

// Other parts of the page hear every worker's messages here, and `start`
// when a fresh worker (with no file yet) replaces the last: a worker lasts
// one file, so none of them may keep one.
export function onWorker(kind, listener) {
  listeners[kind].push(listener);
}

// A message for the worker of the open file; dropped when there is none.
export function postToWorker(message) {
  worker?.postMessage(message);
}

function showMessage(text, kind = 'error') {
  $('message').textContent = text;
  $('message').className = kind;
}

function downloadName(name) {
  const stem = name.replace(/\.[^.]*$/, '') || 'image';
  return `${stem}-bright.bmp`;
}

function withdrawDownload() {
  const link = $('download');
  link.removeAttribute('href');
  link.setAttribute('aria-disabled', 'true');
  link.textContent = 'Download the result';
}

// Work shorter than 200 ms shows no progress; longer work shows it, with
// the share read where it is known.
function startProgress(label) {
  working = true;
  clearTimeout(progressTimer);
  $('progress-label').textContent = label;
  $('progress-bar').removeAttribute('value');
  progressTimer = setTimeout(() => { $('progress').hidden = false; }, 200);
}

function stopProgress() {
  working = false;
  clearTimeout(progressTimer);
  $('progress').hidden = true;
}

// The pixels are shown at the size of their frame (in device pixels), not
// the file's: a 6000 x 4000 file needs no 96 MB canvas to be seen. Actual
// size asks for every pixel.
function displayBox() {
  if ($('actual-size').checked) return { width: 0, height: 0 };
  const canvas = $('before');
  const scale = window.devicePixelRatio || 1;
  const width = canvas.parentElement.clientWidth;
  const maxHeight = parseFloat(getComputedStyle(canvas).maxHeight);
  const height = Number.isFinite(maxHeight) ? maxHeight : width;
  return { width: Math.max(1, Math.ceil(width * scale)), height: Math.max(1, Math.ceil(height * scale)) };
}

// A canvas once handed to a worker cannot be handed to another: each
// worker gets fresh ones, blank until it draws.
function freshCanvas(id) {
  const old = $(id);
  const canvas = old.cloneNode(false);
  canvas.width = 1;
  canvas.height = 1;
  old.replaceWith(canvas);
  return canvas.transferControlToOffscreen();
}

function stopWorker() {
  worker?.terminate();
  worker = null;
  latest += 1;
  stopProgress();
  $('busy').hidden = true;
}

function startWorker() {
  stopWorker();
  workerHasFile = false;
  const before = freshCanvas('before');
  const after = freshCanvas('after');
  worker = new Worker(new URL('worker.js', import.meta.url), { type: 'module' });
  worker.postMessage({ type: 'canvases', before, after }, [before, after]);
  worker.addEventListener('message', ({ data }) => {
    handle(data);
    for (const listener of listeners.message) listener(data);
  });
  worker.addEventListener('error', (event) => {
    stopProgress();
    showMessage(`the page's worker failed: ${event.message}`);
  });
  for (const listener of listeners.start) listener();
}

// A field's whole number; null while it is empty (being typed, or holding
// text that is no number) or not a 32-bit integer.
function percent(channel) {
  const text = $(`${channel}-percent`).value.trim();
  const value = Number(text);
  return text !== '' && Number.isInteger(value) && value >= -2147483648 && value <= 2147483647 ? value : null;
}

function requestBrightness() {
  if (worker === null || $('channels').disabled) return;
  const values = channels.map(percent);
  if (values.includes(null)) {
    showMessage('each percentage must be a whole number from -2147483648 to 2147483647');
    return;
  }
  latest += 1;
  withdrawDownload();
  $('busy').hidden = false;
  startProgress(`Brightening ${fileName}…`);
  const [red, green, blue] = values;
  worker.postMessage({ type: 'brighten', id: latest, red, green, blue, box: displayBox() });
}

for (const channel of channels) {
  const slider = $(channel);
  const number = $(`${channel}-percent`);
  slider.addEventListener('input', () => {
    number.value = slider.value;
    requestBrightness();
  });
  number.addEventListener('input', () => {
    // The slider shows what it can; the number may go beyond 0 to 200.
    if (percent(channel) !== null) slider.value = Math.min(200, Math.max(0, percent(channel)));
    requestBrightness();
  });
}

$('reset').addEventListener('click', () => {
  for (const channel of channels) {
    $(channel).value = 100;
    $(`${channel}-percent`).value = 100;
  }
  requestBrightness();
});

$('actual-size').addEventListener('change', (event) => {
  $('views').classList.toggle('fit', !event.target.checked);
  if (worker === null || $('channels').disabled) return;
  worker.postMessage({ type: 'redraw', box: displayBox() });
  requestBrightness();
});

function clearReport(text) {
  const dt = document.createElement('dt');
  dt.textContent = 'File';
  const dd = document.createElement('dd');
  dd.textContent = text;
  $('report').replaceChildren(dt, dd);
}

// The last file chosen wins: the worker of any earlier one is ended, and
// nothing of that file stays on screen.
function open(file) {
  fileName = file.name;
  $('channels').disabled = true;
  withdrawDownload();
  $('file-name').textContent = file.name;
  showMessage('');
  clearReport(`${file.name}: opening…`);
  if (workerHasFile) startWorker();
  workerHasFile = true;
  startProgress(`Opening ${file.name}…`);
  // The File itself goes to the worker: its bytes are read there, piece by
  // piece, straight into the engine.
  worker.postMessage({ type: 'open', name: file.name, file, box: displayBox() });
}

function stop() {
  if (!working) return;
  // Ending the worker ends the file with it: the page is as it was before.
  const opening = $('channels').disabled;
  startWorker();
  withdrawDownload();
  $('channels').disabled = true;
  clearReport('none yet');
  $('file-name').textContent = 'or drop one anywhere on the page';
  $('file').value = ''; // so that choosing the same file again opens it
  showMessage(opening ? `stopped: ${fileName} was not opened` : `stopped: open ${fileName} again to go on`, 'warning');
}

document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') stop();
});

$('file').addEventListener('change', (event) => {
  if (event.target.files.length > 0) open(event.target.files[0]);
});

const dropZone = $('drop-zone');
dropZone.addEventListener('dragover', (event) => {
  event.preventDefault();
  dropZone.classList.add('dragging');
});
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('dragging'));
dropZone.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('dragging');
  if (event.dataTransfer.files.length > 0) open(event.dataTransfer.files[0]);
});

function showReport(report) {
  const rows = [['File', report.path], ['Loads', report.loads ? 'yes' : `no: ${report.reason}`]];
  if (report.headerKind !== undefined) {
    rows.push(['Info header', report.headerKind], ['Size', `${report.width} × ${report.height}`],
      ['Depth', `${report.depth} bits per pixel`]);
  }
  if (report.compression !== undefined) rows.push(['Compression', report.compression]);
  if (report.channelMasks) {
    const hex = (mask) => `0x${mask.toString(16).padStart(8, '0')}`;
    const { red, green, blue, alpha } = report.channelMasks;
    rows.push(['Channel masks', `red ${hex(red)}, green ${hex(green)}, blue ${hex(blue)}` +
      (alpha === null ? '' : `, alpha ${hex(alpha)}`)]);
  }
  if (report.resolution !== undefined) {
    const { xPixelsPerMeter: x, yPixelsPerMeter: y, xDpi, yDpi } = report.resolution;
    rows.push(['Resolution', x === 0 && y === 0 ? 'not recorded' : `${x} × ${y} pixels per metre (${xDpi} × ${yDpi} dpi)`]);
  }
  if (report.paletteSize !== undefined) {
    rows.push(['Palette', report.paletteSize > 0 ? `${report.paletteSize} entries` : 'none']);
  }
  for (const header of ['fileHeader', 'infoHeader', 'coreHeader']) {
    if (report[header]) {
      rows.push([header === 'fileHeader' ? 'File header' : 'Info header fields',
        Object.entries(report[header]).map(([key, value]) => `${key} ${value}`).join(', ')]);
    }
  }
  $('report').replaceChildren(...rows.flatMap(([term, value]) => {
    const dt = document.createElement('dt');
    dt.textContent = term;
    const dd = document.createElement('dd');
    dd.textContent = value;
    return [dt, dd];
  }));
}

function handle(data) {
  switch (data.type) {
    case 'ready':
      // The engine is compiled: for tests and measurements that wait for it.
      $('drop-zone').dataset.engine = 'ready';
      break;
    case 'progress':
      $('progress-label').textContent = `Reading ${fileName}: ${Math.floor((100 * data.done) / data.total)} %`;
      $('progress-bar').max = data.total;
      $('progress-bar').value = data.done;
      break;
    case 'decoding':
      $('progress-label').textContent = `Decoding ${fileName}…`;
      $('progress-bar').removeAttribute('value');
      break;
    case 'report':
      showReport(data.report);
      break;
    case 'opened':
      $('channels').disabled = false;
      // Actual size may have been chosen while the file opened at the fitted size.
      if ($('actual-size').checked) worker.postMessage({ type: 'redraw', box: displayBox() });
      requestBrightness();
      break;
    case 'refused':
      stopProgress();
      $('busy').hidden = true;
      showMessage(`${data.name}: ${data.message}`);
      break;
    case 'shown':
      if (data.id !== latest) break;
      stopProgress();
      $('busy').hidden = true;
      showMessage(data.warnings.map((warning) => `${fileName}: ${warning}`).join('\n'), 'warning');
      break;
    case 'result':
      if (data.id !== latest) break;
      $('download').download = downloadName(fileName);
      $('download').href = data.url;
      $('download').setAttribute('aria-disabled', 'false');
      $('download').textContent = `Download ${downloadName(fileName)}`;
      $('download').dataset.milliseconds = data.milliseconds.toFixed(1);
      break;
    case 'broken':
      stopProgress();
      showMessage(`this browser cannot run the engine: ${data.message}`);
      break;
    case 'failed':
      if (data.id !== latest) break;
      stopProgress();
      $('busy').hidden = true;
      showMessage(`${fileName}: ${data.message}`);
      break;
  }
}

// A worker waits from the start, its engine compiled before the first file.
startWorker();
