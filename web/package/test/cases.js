// The package's tests, one table run by node --test (node.test.js) and in Chromium
// (web/tests/browser_test.mjs). Each case gets the package and load(name): a file's bytes, or
// null when the shared samples are absent (the case then says SKIPPED).
//   poster4     the repository's samples/poster4.wpg, a 256 x 128 WPG 1 raster at 4 bits
//   drawing     ../shared/samples/drawings/BORDERS-BORD06P.WPG, a WPG 1 drawing
//   placed      ../shared/samples/drawings/BACKGNDS-AGRCLTRE-AGR3.WPG, a WPG 2 page with a placed bitmap
const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function assert(condition, what) {
  if (!condition) throw new Error(`assertion failed: ${what}`);
}
function equal(actual, expected, what) {
  assert(JSON.stringify(actual) === JSON.stringify(expected), `${what}: ${JSON.stringify(actual)} is not ${JSON.stringify(expected)}`);
}
async function rejects(promise, message, what) {
  try {
    await promise;
  } catch (error) {
    assert(error instanceof Error, `${what}: an Error`);
    equal(error.message, message, what);
    return;
  }
  throw new Error(`${what}: did not fail`);
}
// Width and height from a PNG's IHDR.
function pngSize(bytes) {
  equal([...bytes.slice(0, 8)], PNG_SIGNATURE, 'PNG signature');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return [view.getUint32(16), view.getUint32(20)];
}

export const cases = [
  ['inspect tells a raster from a drawing, with the sizes wpg info gives', async (wpg, load) => {
    const raster = await wpg.inspect(await load('poster4'));
    equal([raster.kind, raster.version, raster.width, raster.height, raster.depth, raster.x_resolution],
      ['raster', 1, 256, 128, 4, 96], 'poster4');
    const drawing = await load('drawing');
    if (drawing === null) return 'SKIPPED';
    const facts = await wpg.inspect(drawing);
    equal([facts.kind, facts.version], ['drawing', 1], 'drawing kind');
    assert(facts.objects > 0 && facts.width_inches > 0 && facts.height_inches > 0, 'a page with objects');
  }],
  ['a raster becomes a palette PNG at its own size; a drawing its SVG', async (wpg, load) => {
    const png = await wpg.toPNG(await load('poster4'));
    equal(pngSize(png), [256, 128], 'poster4 size');
    equal(png[24 + 1], 3, 'color type 3 (palette)');
    // As SVG a raster is a page of its bitmap alone, as wpg decode -o x.svg writes it.
    assert((await wpg.toSVG(await load('poster4'))).includes('data:image/png;base64,'), 'raster as SVG');
    const placed = await load('placed');
    if (placed === null) return 'SKIPPED';
    const svg = await wpg.toSVG(placed);
    assert(svg.startsWith('<?xml') && svg.includes('<svg') && svg.trim().endsWith('</svg>'), 'an SVG document');
    assert(svg.includes('data:image/png;base64,'), 'its placed bitmap embedded as PNG');
  }],
  ['a drawing renders to PNG at the size --dpi, --width and --height give', async (wpg, load) => {
    const drawing = await load('drawing');
    if (drawing === null) return 'SKIPPED';
    const facts = await wpg.inspect(drawing);
    const at96 = wpg.renderSize(facts);
    equal(pngSize(await wpg.toPNG(drawing)), [at96.width, at96.height], 'default 96 dpi');
    equal(pngSize(await wpg.toPNG(drawing, { width: 200 })), [200, wpg.renderSize(facts, { width: 200 }).height], 'width 200');
    equal(wpg.renderSize(facts, { dpi: 192 }).width, Math.floor(facts.width_inches * 192 + 0.5), '192 dpi');
  }],
  ['failures are Errors with wpg\'s one-line causes', async (wpg, load) => {
    const text = new TextEncoder().encode('hello, not a picture\n');
    await rejects(wpg.inspect(text), 'not a WPG file (result -9)', 'plain text');
    await rejects(wpg.extract(text), 'extract is not available yet: it comes with wpg extract', 'extract');
    let thrown = null;
    try { await wpg.inspect('a string'); } catch (error) { thrown = error; }
    assert(thrown instanceof TypeError, 'a string is no bytes');
  }],
  ['the pixel limit refuses a raster and a render before any pixel is had', async (wpg, load) => {
    await rejects(wpg.toPNG(await load('poster4'), { maxPixels: 32767 }),
      '256 x 128 is 32768 pixels, more than the limit of 32767; the maxPixels option raises it (0: up to 65535 x 65535)', 'raster');
    equal(pngSize(await wpg.toPNG(await load('poster4'), { maxPixels: 32768 })), [256, 128], 'at the limit');
    const drawing = await load('drawing');
    if (drawing === null) return 'SKIPPED';
    const size = wpg.renderSize(await wpg.inspect(drawing), { width: 1000 });
    await rejects(wpg.toPNG(drawing, { width: 1000, maxPixels: 1000 }),
      `1000 x ${size.height} is ${1000 * size.height} pixels, more than the limit of 1000; the maxPixels option raises it (0: up to 65535 x 65535)`, 'render');
  }],
  ['every cut of a file is read or refused, never a trap, and the next call still works', async (wpg, load) => {
    const file = (await load('placed')) ?? (await load('poster4'));
    for (let size = 0; size < file.length; size += Math.max(1, Math.floor(file.length / 97))) {
      try {
        await wpg.toSVG(file.slice(0, size));
      } catch (error) {
        assert(error instanceof Error && !/out of memory|RuntimeError|abort/i.test(error.message), `cut at ${size}: ${error.message}`);
      }
    }
    equal((await wpg.inspect(await load('poster4'))).width, 256, 'after the cuts');
  }],
  ['calls at once each get their own answer', async (wpg, load) => {
    const poster = await load('poster4');
    const answers = await Promise.all([wpg.toPNG(poster), wpg.inspect(poster), wpg.toPNG(poster)]);
    equal(answers[0], answers[2], 'the same PNG twice');
    equal(answers[1].width, 256, 'inspect between them');
  }],
];
