#!/usr/bin/env bash
# The main job: builds everything, shows what wpg reads from each bundled sample and decodes
# them to PNG in out/demo/.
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

echo "== wpg info samples/*.wpg"
"$wpg" info samples/*.wpg
echo
mkdir -p out/demo
echo "== wpg decode samples/*.wpg -o out/demo"
"$wpg" decode samples/*.wpg -o out/demo
echo
echo "PNG files written to $(pwd)/out/demo:"
for png in out/demo/*.png; do
  echo "  $png"
done
