#!/usr/bin/env bash
# Figures for wpg extract on the shared sample documents: the time of one extract of each (a
# process each, as a user runs it; the best of the rounds, in ms), its peak memory (GNU time's
# maximum resident size), and the same for a presentation 64 times the size (its main stream
# repeated), which shows the time and memory grow with the document, not faster.
# Usage: bench/extract.sh [ROUNDS, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
wpg="${WPG:-build/bin/wpg}"
rounds="${1:-5}"
documents=../shared/samples/documents
[ -f "$documents/slides.shw" ] || { echo "extract: the shared sample documents are not there" >&2; exit 2; }
command -v /usr/bin/time > /dev/null || { echo "extract: GNU time is not installed" >&2; exit 2; }
command -v gsf > /dev/null || { echo "extract: gsf (libgsf-bin) is not installed" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A presentation of 64 copies of the sample's main stream: 640 pictures in one stream.
gsf cat "$documents/slides.shw" PerfectOffice_MAIN > "$scratch/main"
for _ in $(seq 64); do cat "$scratch/main"; done > "$scratch/big.main"
# A WordPerfect file of another type (the presentation's own header) searched as a stream is.
cp "$scratch/big.main" "$scratch/big.shw"

best_ms() {
  local best=999999999 start end
  for ((r = 0; r < rounds; r++)); do
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    (( (end - start) / 1000 < best )) && best=$(( (end - start) / 1000 ))
  done
  echo "$((best / 1000)).$(printf '%03d' $((best % 1000)))"
}
peak_kb() {
  rm -rf "$scratch/out" && mkdir "$scratch/out"
  /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1
}

printf '%-26s %9s %8s %9s %10s\n' document bytes pictures "time ms" "peak KB"
for document in "$documents/slides.shw" "$documents/expectation_document.wpd" "$scratch/big.shw"; do
  pictures=$("$wpg" info --json "$document" 2> /dev/null | grep -c '"picture"' || true)
  printf '%-26s %9d %8d %9s %10s\n' "$(basename "$document")" "$(stat -c %s "$document")" "$pictures" \
    "$(best_ms "$wpg" extract "$document" -o "$scratch/out")" "$(peak_kb "$wpg" extract "$document" -o "$scratch/out")"
done
