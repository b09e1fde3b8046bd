// The converter page: files dropped or picked become a grid of thumbnails (drawings as SVG,
// rasters as PNG) with their kind and size, each with its downloads, or its error line; all as
// a ZIP. The package (wpg) and fflate are bundled into this page, which requests nothing.
globalThis.wpg = wpg;  // for the console and the browser test
const grid = document.getElementById('grid');
const zipButton = document.getElementById('zip');
const summary = document.getElementById('summary');
const converted = [];  // { name, files: [[name, bytes]] } of every file done without error
let pending = 0;

function baseName(name) { return name.replace(/\.[^.]*$/, ''); }

function link(figure, label, bytes, name, type) {
  const a = document.createElement('a');
  a.download = name;
  a.textContent = label;
  a.dataset.wpgDownload = name.split('.').pop();
  if (typeof bytes !== 'function') {
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
  } else {
    // Made on first use: a drawing's PNG is a render, and the grid shows its SVG.
    let made = null;
    a.wpgRender = () => (made ??= bytes().then((data) => {
      a.href = URL.createObjectURL(new Blob([data], { type }));
      return data;
    }));
    a.href = '#';
    a.addEventListener('click', async (event) => {
      if (a.href.startsWith('blob:')) return;
      event.preventDefault();
      await a.wpgRender();
      a.click();
    });
  }
  figure.append(a);
}

function describe(facts) {
  if (facts.kind === 'raster') return `raster, WPG ${facts.version}, ${facts.width} x ${facts.height}, ${facts.depth} bits`;
  return `${facts.kind}, WPG ${facts.version}, ${facts.width_inches.toFixed(2)} x ${facts.height_inches.toFixed(2)} in, ${facts.objects} objects`;
}

// inspect, toSVG and rasters' toPNG run in wpg-worker.js where the page is served over http(s),
// so that the page never waits on a conversion; from file://, where no worker script loads,
// and for drawings' PNGs (a render needs the page's image element) they run here.
const worker = (() => {
  if (!/^https?:$/.test(location.protocol)) return null;
  try {
    const w = new Worker('wpg-worker.js');
    const waiting = new Map();
    let next = 0;
    w.onmessage = ({ data }) => {
      const [resolve, reject] = waiting.get(data.id);
      waiting.delete(data.id);
      data.error !== undefined ? reject(new Error(data.error)) : resolve(data.result);
    };
    return (call, bytes, options) => new Promise((resolve, reject) => {
      const id = next++;
      waiting.set(id, [resolve, reject]);
      w.postMessage({ id, call, bytes, options });
    });
  } catch {
    return null;
  }
})();
document.body.dataset.wpgWorker = worker ? 'yes' : 'no';
const convertCall = (call, bytes, options) => (worker ? worker(call, bytes, options) : wpg[call](bytes, options));

let firstStart = null;  // the first conversion after the page loaded, measured as wpg-first-conversion

async function convert(file, figure) {
  firstStart ??= performance.now();
  const bytes = new Uint8Array(await file.arrayBuffer());
  const facts = await convertCall('inspect', bytes, { name: file.name });
  const outputs = [];
  let shown;
  if (facts.kind === 'raster') {
    const png = await convertCall('toPNG', bytes, { name: file.name });
    outputs.push([`${baseName(file.name)}.png`, png, 'image/png']);
    shown = outputs[0];
  } else {
    const svg = new TextEncoder().encode(await convertCall('toSVG', bytes, { name: file.name }));
    outputs.push([`${baseName(file.name)}.svg`, svg, 'image/svg+xml']);
    shown = outputs[0];
    // A page of bitmaps the modules cannot read has its SVG (each bitmap left out) and no PNG.
    if (facts.kind === 'drawing') outputs.push([`${baseName(file.name)}.png`, () => wpg.toPNG(bytes, { name: file.name }), 'image/png']);
  }
  const thumb = figure.querySelector('.thumb');
  const image = document.createElement('img');
  image.alt = file.name;
  image.src = URL.createObjectURL(new Blob([shown[1]], { type: shown[2] }));
  await image.decode().catch(() => {});
  thumb.append(image);
  figure.querySelector('.facts').textContent = describe(facts);
  figure.dataset.wpgKind = facts.kind;
  for (const [name, data, type] of outputs) link(figure, `${name.split('.').pop().toUpperCase()}`, data, name, type);
  converted.push({ name: file.name, figure });
  if (converted.length === 1) performance.measure('wpg-first-conversion', { start: firstStart });
}

function figureFor(name) {
  const figure = document.createElement('figure');
  figure.dataset.wpgName = name;
  figure.innerHTML = '<div class="thumb"></div><figcaption><span class="name"></span><span class="facts"></span></figcaption>';
  figure.querySelector('.name').textContent = name;
  grid.append(figure);
  return figure;
}

function updateSummary() {
  const failed = grid.querySelectorAll('[data-wpg-status="error"]').length;
  summary.textContent = `${converted.length} converted, ${failed} with errors${pending ? `, ${pending} to go` : ''}`;
  zipButton.disabled = converted.length === 0 || pending > 0;
}

async function addFiles(files) {
  const jobs = files.map((file) => [file, figureFor(file.name)]);
  pending += jobs.length;
  updateSummary();
  for (const [file, figure] of jobs) {
    try {
      await convert(file, figure);
      figure.dataset.wpgStatus = 'ok';
    } catch (error) {
      const line = document.createElement('p');
      line.className = 'error';
      line.textContent = String(error?.message ?? error);
      figure.querySelector('.thumb').replaceWith(line);
      figure.dataset.wpgStatus = 'error';
    }
    pending--;
    updateSummary();
    await new Promise((resolve) => setTimeout(resolve, 0));  // the page paints between files
  }
}

// Every file under a dropped folder, depth first.
async function entryFiles(entry) {
  if (entry.isFile) return [await new Promise((resolve, reject) => entry.file(resolve, reject))];
  const reader = entry.createReader();
  const files = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return files;
    for (const child of batch) files.push(...(await entryFiles(child)));
  }
}

const drop = document.getElementById('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', async (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const entries = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  const files = entries.length > 0 ? (await Promise.all(entries.map(entryFiles))).flat() : [...event.dataTransfer.files];
  addFiles(files);
});
document.getElementById('pick').addEventListener('change', (event) => addFiles([...event.target.files]));

zipButton.addEventListener('click', async () => {
  const entries = {};
  for (const { figure } of converted) {
    for (const a of figure.querySelectorAll('a[download]')) {
      entries[a.download] = a.wpgRender ? await a.wpgRender() : new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    }
  }
  const zip = fflate.zipSync(entries, { level: 6 });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
  a.download = 'wpg-converted.zip';
  a.click();
});
