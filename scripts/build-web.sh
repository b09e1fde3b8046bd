#!/usr/bin/env bash
# Builds the WebAssembly side into build-web/: libdeflate's and zlib's Debian sources (fetched
# once with apt-get source through a private source list, as emscripten's ports cannot download
# here), the emscripten build of web/CMakeLists.txt, the npm package's tarball (npm pack) and the
# converter page (build-web/page/, ready to serve or open from file://).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-web
deps=$out/deps
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # Debian's emscripten needs Debian's acorn
mkdir -p "$deps"

# The compressor wpg links (libdeflate) and the inflater its PNG writer walks blocks with (zlib),
# at the versions Debian ships, so that the PNG bytes are those of the native build.
fetch_source() {
  local package=$1 pattern=$2
  if compgen -G "$deps/$pattern" >/dev/null; then return; fi
  local apt=$out/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/get"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt/sources.list"
  local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
  [ -e "$apt/lists/updated" ] || { apt-get "${options[@]}" -qq update && touch "$apt/lists/updated"; }
  (cd "$apt/get" && apt-get "${options[@]}" -qq source --download-only "$package")
  tar -xf "$(ls "$apt/get/${package}_"*.orig.tar.* | head -1)" -C "$deps"
}
fetch_source libdeflate 'libdeflate-*'
fetch_source zlib 'zlib-*'

emcmake cmake -S "$root" -B "$out/wasm-build" -DCMAKE_BUILD_TYPE=Release -DWPG_WEB_DEPS="$deps" >/dev/null
cmake --build "$out/wasm-build" -j "${WPG_JOBS:-6}"
mkdir -p "$out/wasm"
cp "$out"/wasm-build/wasm/wpg_wasm.mjs "$out"/wasm-build/wasm/wpg_wasm_split.{mjs,wasm} "$out/wasm/"
cp "$out/wasm-build/wasm/wpg_wasm.mjs" "$root/web/package/src/"

# The package: its tarball as npm pack makes it.
cp "$root/LICENSE" "$root/web/package/LICENSE"
(cd "$root/web/package" && npm pack --silent --pack-destination "$out" >/dev/null)

# The page: one HTML file holding its style and script, fflate (for the ZIP) and the package.
[ -d "$root/web/node_modules/fflate" ] || (cd "$root/web" && npm ci --no-audit --no-fund --silent)
rm -rf "$out/page"
mkdir -p "$out/page"
node "$root/web/tools/bundle_page.mjs" "$root/web/page" "$root/web/package/src" \
  "$root/web/node_modules/fflate/esm/browser.js" "$out/page/index.html"
echo "build-web: $(ls "$out"/wpg-*.tgz), $out/page/index.html"
