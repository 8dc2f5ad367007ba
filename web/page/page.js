// The page's controls. Pixels never pass through here: the worker reads,
// brightens, decodes and draws into the canvases it was handed.
const channels = ['red', 'green', 'blue'];
const $ = (id) => document.getElementById(id);

export const worker = new Worker(new URL('worker.js', import.meta.url), { type: 'module' });
const before = $('before').transferControlToOffscreen();
const after = $('after').transferControlToOffscreen();
worker.postMessage({ type: 'canvases', before, after }, [before, after]);

let fileName = null;
let latest = 0; // the id of the newest request; older results are dropped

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
}

// A field's whole number; null while it is empty (being typed, or holding
// text that is no number) or not a 32-bit integer.
function percent(channel) {
  const text = $(`${channel}-percent`).value.trim();
  const value = Number(text);
  return text !== '' && Number.isInteger(value) && value >= -2147483648 && value <= 2147483647 ? value : null;
}

function requestBrightness() {
  const values = channels.map(percent);
  if (values.includes(null)) {
    showMessage('each percentage must be a whole number from -2147483648 to 2147483647');
    return;
  }
  latest += 1;
  withdrawDownload();
  $('busy').hidden = false;
  const [red, green, blue] = values;
  worker.postMessage({ type: 'brighten', id: latest, red, green, blue });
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
});

async function open(file) {
  fileName = file.name;
  latest += 1;
  withdrawDownload();
  $('download').textContent = 'Download the result';
  $('channels').disabled = true;
  $('file-name').textContent = file.name;
  showMessage('');
  const buffer = await file.arrayBuffer();
  worker.postMessage({ type: 'open', name: file.name, buffer }, [buffer]);
}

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

worker.addEventListener('message', ({ data }) => {
  switch (data.type) {
    case 'report':
      showReport(data.report);
      break;
    case 'opened':
      $('channels').disabled = false;
      requestBrightness();
      break;
    case 'refused':
      $('busy').hidden = true;
      showMessage(`${data.name}: ${data.message}`);
      break;
    case 'result':
      if (data.id !== latest) break;
      $('busy').hidden = true;
      showMessage(data.warnings.map((warning) => `${fileName}: ${warning}`).join('\n'), 'warning');
      $('download').download = downloadName(fileName);
      $('download').href = data.url;
      $('download').setAttribute('aria-disabled', 'false');
      $('download').textContent = `Download ${downloadName(fileName)}`;
      $('download').dataset.milliseconds = data.milliseconds.toFixed(1);
      break;
    case 'broken':
      showMessage(`this browser cannot run the engine: ${data.message}`);
      break;
    case 'failed':
      if (data.id !== latest) break;
      $('busy').hidden = true;
      showMessage(`${fileName}: ${data.message}`);
      break;
  }
});
worker.addEventListener('error', (event) => showMessage(`the page's worker failed: ${event.message}`));
