#!/usr/bin/env bash
# The main job: builds everything, shows what wpg reads from each bundled sample, decodes the
# bitmaps to PNG and the drawings (samples/drawings, made by scripts/make_sample_drawings.py)
# to SVG and PNG in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${WPG_BUILD_DIR:-build}"
mkdir -p "$build"
log="$build/demo-build.log"
echo "building in $build (log: $log)"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release && cmake --build "$build" -j "$(nproc)"; } > "$log" 2>&1; then
  tail -n 40 "$log"
  echo "build failed; see $log"
  exit 1
fi
wpg="$build/bin/wpg"

echo "== wpg info samples/*.wpg samples/drawings/*.wpg"
"$wpg" info samples/*.wpg samples/drawings/*.wpg
echo
mkdir -p out/demo
echo "== wpg decode samples/*.wpg samples/drawings/*.wpg -o out/demo"
"$wpg" decode samples/*.wpg samples/drawings/*.wpg -o out/demo
echo "== wpg decode samples/drawings/*.wpg --format svg -o out/demo"
"$wpg" decode samples/drawings/*.wpg --format svg -o out/demo
echo
echo "PNG and SVG files written to $(pwd)/out/demo:"
for output in out/demo/*.png out/demo/*.svg; do
  echo "  $output"
done
