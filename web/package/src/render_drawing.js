// A drawing's SVG rendered to PNG bytes: by the browser's own SVG renderer (an image drawn on an
// OffscreenCanvas) where there is a DOM, else by @resvg/resvg-wasm (Node, or a worker without
// images) when it is installed.
let resvg = null;

async function resvgModule() {
  if (resvg === null) {
    resvg = (async () => {
      let module;
      try {
        module = await import('@resvg/resvg-wasm');
      } catch {
        throw new Error('a drawing renders to PNG through @resvg/resvg-wasm here: npm install @resvg/resvg-wasm');
      }
      if (typeof process === 'object' && process.versions?.node) {
        const { readFile } = await import('node:fs/promises');
        const { createRequire } = await import('node:module');
        const require = createRequire(import.meta.url);
        await module.initWasm(await readFile(require.resolve('@resvg/resvg-wasm/index_bg.wasm')));
      } else {
        await module.initWasm(fetch(new URL('index_bg.wasm', import.meta.resolve('@resvg/resvg-wasm'))));
      }
      return module;
    })();
    resvg.catch(() => { resvg = null; });
  }
  return resvg;
}

function cssColor(background) {
  return typeof background === 'string' ? background : null;
}

async function withBrowser(svg, width, height, background) {
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  try {
    const image = new Image(width, height);
    image.src = url;
    await image.decode();
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    if (cssColor(background)) {
      context.fillStyle = background;
      context.fillRect(0, 0, width, height);
    }
    context.drawImage(image, 0, 0, width, height);
    const blob = await canvas.convertToBlob({ type: 'image/png' });
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function withResvg(svg, width, background) {
  const { Resvg } = await resvgModule();
  const options = { fitTo: { mode: 'width', value: width }, font: { loadSystemFonts: false } };
  if (cssColor(background)) options.background = background;
  const rendered = new Resvg(svg, options).render();
  return rendered.asPng();
}

export async function renderDrawing(svg, width, height, background, renderer) {
  const browser = typeof Image === 'function' && typeof OffscreenCanvas === 'function';
  if (renderer === 'browser' || (renderer !== 'resvg' && browser)) return withBrowser(svg, width, height, background);
  return withResvg(svg, width, background);
}
