#!/usr/bin/env bash
# Figures for a whole collection: a tree of N files (default 10,000; hard links to the three
# bundled rasters, 100 to a folder, names clashing across folders) converted with -r under
# -o DIR with a --report, at -j 1 and at -j 4 and with the default -j; then the same run again
# with --skip-existing (a resume with nothing left), and info over the tree. Prints seconds.
# Usage: bench/collection.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
wpg="${WPG:-$PWD/build/bin/wpg}"
count="${1:-10000}"
samples="$PWD/samples"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
names=(poster4 lineart1 gradient8)
for ((i = 0; i < count; i++)); do
  folder="tree/d$((i / 100))"
  [ -d "$folder" ] || mkdir -p "$folder"
  ln "$samples/${names[i % 3]}.wpg" "$folder/x$((i % 100)).wpg"
done
seconds() { local start end; start=$(date +%s%N); "$@" > /dev/null 2>&1 || true; end=$(date +%s%N); echo "$(( (end - start) / 1000000 )) ms"; }
for jobs in 1 4 default; do
  rm -rf out report.jsonl && mkdir out
  if [ "$jobs" = default ]; then
    echo "decode -r, $count files, default -j ($(nproc) CPUs): $(seconds "$wpg" decode -r tree -o out --report report.jsonl)"
  else
    echo "decode -r, $count files, -j $jobs: $(seconds "$wpg" decode -r tree -o out --report report.jsonl -j "$jobs")"
  fi
done
echo "resume with --skip-existing, nothing left: $(seconds "$wpg" decode -r tree -o out --skip-existing)"
echo "info -r, $count files: $(seconds "$wpg" info -r tree)"
