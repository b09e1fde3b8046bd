// Replays WPG files through the WebAssembly build in Node and through the native wpg, and
// checks that each gives the same: the same SVG bytes (or the same failure line) from
// wpg decode --format svg, and for rasters the same PNG bytes (or failure) from --format png;
// no trap anywhere. Usage: node native_replay.mjs WPG_BINARY FOLDER...
// (the shared samples and the fuzz corpora: fuzz/corpus/*, fuzz/found/*).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, existsSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as wpg from '../package/src/index.js';

const [binary, ...folders] = process.argv.slice(2);

// Each input's failure cause from wpg's stderr ("wpg: PATH: cause"), warnings left aside.
function failures(stderr, inputs) {
  const causes = new Map();
  for (const line of stderr.split('\n')) {
    for (const input of inputs) {
      const lead = `wpg: ${input}: `;
      if (line.startsWith(lead) && !line.startsWith(`${lead}warning: `)) causes.set(input, line.slice(lead.length));
    }
  }
  return causes;
}

// wpg decode of every input into out, in batches of a size a command line holds.
function native(inputs, format, out) {
  let stderr = '';
  for (let at = 0; at < inputs.length; at += 400) {
    try {
      execFileSync(binary, ['decode', '--format', format, '-j', '4', '-o', out, ...inputs.slice(at, at + 400)],
        { stdio: ['ignore', 'ignore', 'pipe'], maxBuffer: 1 << 28 });
    } catch (error) {
      stderr += String(error.stderr);
    }
  }
  return failures(stderr, inputs);
}

async function mine(call, bytes) {
  try {
    return { bytes: Buffer.from(call === 'svg' ? new TextEncoder().encode(await wpg.toSVG(bytes)) : await wpg.toPNG(bytes)) };
  } catch (error) {
    return { error: error.message.replace('the maxPixels option raises it', '--max-pixels N raises it') };
  }
}

let checked = 0;
let skipped24 = 0;
const mismatches = [];
for (const folder of folders) {
  if (!existsSync(folder)) {
    console.log(`SKIPPED: ${folder} not found`);
    continue;
  }
  const inputs = readdirSync(folder).map((name) => join(folder, name))
    // Documents are wpg's to take apart (wpg extract), which the package does not do yet.
    .filter((path) => statSync(path).isFile() && !/\.(png|md|txt|wpd|shw)$/i.test(path));
  const out = mkdtempSync(join(tmpdir(), 'wpg-replay-'));
  const outputName = (input, extension) => join(out, input.split('/').pop().replace(/\.[^./]*$/, '') + extension);
  const svgFailures = native(inputs, 'svg', out);
  const rasters = [];
  for (const input of inputs) {
    const bytes = new Uint8Array(readFileSync(input));
    let kind = null;
    try { kind = (await wpg.inspect(bytes)).kind; } catch { /* refused: compared below */ }
    if (kind === 'raster') rasters.push(input);
    const got = await mine('svg', bytes);
    // 24-bit bitmaps are decoded on wpg's host side, not yet in the WebAssembly build: said, not compared.
    if (got.error?.includes('the WebAssembly build does not read them yet')) { skipped24++; continue; }
    const expected = svgFailures.has(input) ? { error: svgFailures.get(input) } : { bytes: readFileSync(outputName(input, '.svg')) };
    checked++;
    if (got.error !== expected.error || (got.bytes && Buffer.compare(got.bytes, expected.bytes) !== 0)) {
      mismatches.push(`${input} svg: ${got.error ?? got.bytes.length + ' bytes'} vs ${expected.error ?? expected.bytes.length + ' bytes'}`);
    }
  }
  rmSync(out, { recursive: true });
  const pngOut = mkdtempSync(join(tmpdir(), 'wpg-replay-'));
  const pngFailures = native(rasters, 'png', pngOut);
  for (const input of rasters) {
    const got = await mine('png', new Uint8Array(readFileSync(input)));
    const file = join(pngOut, input.split('/').pop().replace(/\.[^./]*$/, '') + '.png');
    const expected = pngFailures.has(input) ? { error: pngFailures.get(input) } : { bytes: readFileSync(file) };
    checked++;
    if (got.error !== expected.error || (got.bytes && Buffer.compare(got.bytes, expected.bytes) !== 0)) {
      mismatches.push(`${input} png: ${got.error ?? got.bytes.length + ' bytes'} vs ${expected.error ?? expected.bytes.length + ' bytes'}`);
    }
  }
  rmSync(pngOut, { recursive: true });
}
for (const line of mismatches.slice(0, 30)) console.log(`MISMATCH ${line}`);
console.log(`native_replay: ${checked} conversions, ${mismatches.length} differ; ${skipped24} 24-bit bitmaps not in the WebAssembly build yet`);
process.exit(mismatches.length === 0 && checked > 0 ? 0 : 1);
