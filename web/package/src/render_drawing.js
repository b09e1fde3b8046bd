// A drawing's SVG rendered to PNG bytes: by the browser's own SVG renderer (an image drawn on an
// OffscreenCanvas) on a page, and in Node by @resvg/resvg-wasm when it is installed. A worker has
// no image element to render SVG with: there a drawing's PNG is refused, its SVG is not.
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
      const { readFile } = await import('node:fs/promises');
      const { createRequire } = await import('node:module');
      const require = createRequire(import.meta.url);
      await module.initWasm(await readFile(require.resolve('@resvg/resvg-wasm/index_bg.wasm')));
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

// The page sized in pixels: resvg then renders exactly width x height, as librsvg renders for wpg.
export function sizedInPixels(svg, width, height) {
  return svg.replace(/<svg\b[^>]*>/, (tag) => tag
    .replace(/\swidth="[^"]*"/, ` width="${width}"`)
    .replace(/\sheight="[^"]*"/, ` height="${height}"`));
}

async function withResvg(svg, width, height, background) {
  const { Resvg } = await resvgModule();
  const options = { fitTo: { mode: 'original' }, font: { loadSystemFonts: false } };
  if (cssColor(background)) options.background = background;
  const rendered = new Resvg(sizedInPixels(svg, width, height), options).render();
  return rendered.asPng();
}

export async function renderDrawing(svg, width, height, background, renderer) {
  const browser = typeof Image === 'function' && typeof OffscreenCanvas === 'function';
  const node = typeof process === 'object' && !!process.versions?.node;
  if (renderer === 'browser' || (renderer !== 'resvg' && browser)) return withBrowser(svg, width, height, background);
  if (node) return withResvg(svg, width, height, background);
  throw new Error('a drawing renders to PNG on a page, not in a worker: render its SVG there');
}
