// Makes the converter page one self-contained HTML file: its style, fflate, the WebAssembly
// build and the package's sources inline, since browsers load no module file from file://.
// Usage: node bundle_page.mjs PAGE_DIR PACKAGE_SRC FFLATE_ESM OUTPUT_HTML
import { readFileSync, writeFileSync } from 'node:fs';

const [pageDir, source, fflatePath, output] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// An ES module's code with its imports gone and its exports plain declarations, wrapped in a
// scope that hands back the names asked for.
function scope(name, codes, names) {
  const body = codes
    .map((code) => code
      .replace(/^import[^;]*from\s*['"][^'"]+['"];?$/gm, '')
      .replace(/^export\s+default\s+[\w$]+;?$/gm, '')
      .replace(/^export\s*\{[^}]*\};?$/gm, '')
      .replace(/^export\s+(?=(async\s+)?(function|const|let|var|class)\b)/gm, ''))
    .join('\n');
  return `const ${name} = (() => {\n${body}\nreturn { ${names.join(', ')} };\n})();\n`;
}

const fflate = scope('fflate', [read(fflatePath)], ['zipSync']);
const wpg = scope('wpg', ['wpg_wasm.mjs', 'wasm_calls.js', 'render_drawing.js', 'index.js'].map((f) => read(`${source}/${f}`)),
  ['inspect', 'toSVG', 'toPNG', 'renderSize']);
const script = `${fflate}${wpg}${read(`${pageDir}/page.js`)}`.replace(/<\/script/gi, '<\\/script');
const html = read(`${pageDir}/index.html`)
  .replace('/* page.css */', () => read(`${pageDir}/page.css`))
  .replace('/* page.js */', () => script);
writeFileSync(output, html);
