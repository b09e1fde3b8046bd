#!/usr/bin/env bash
# Figures for the drawings, on the 55 shared drawings in one run: our SVG against libwpg's
# wpg2svg, file by file (a process each, as a user runs them); our PNG (rendered in process by
# librsvg) against wpg2svg piped into rsvg-convert; peak memory (GNU time's maximum resident
# size) of the largest file and of one batch over all. Prints medians and totals in ms.
# Usage: bench/drawings.sh [ROUNDS, default 3] (the best of the rounds per file)
set -euo pipefail
cd "$(dirname "$0")/.."
wpg="${WPG:-build/bin/wpg}"
rounds="${1:-3}"
NAME=drawings TOOLS="wpg2svg rsvg-convert /usr/bin/time"
# shellcheck source=bench/drawing_timing.sh
source bench/drawing_timing.sh
ours_png() { "$wpg" decode "$1" -o "$scratch/ours.png"; }
ours_svg() { "$wpg" decode "$1" -o "$scratch/ours.svg"; }
theirs_svg() { wpg2svg "$1" > "$scratch/theirs.svg"; }
theirs_png() { wpg2svg "$1" | rsvg-convert -o "$scratch/theirs.png"; }

printf '%-40s %10s %10s %10s %10s\n' file ours_svg wpg2svg ours_png wpg2svg+rsvg
: > "$scratch/rows"
for f in "${files[@]}"; do
  row="$(basename "$f" .WPG) $(best_ms ours_svg "$f") $(best_ms theirs_svg "$f") $(best_ms ours_png "$f") $(best_ms theirs_png "$f")"
  echo "$row" >> "$scratch/rows"
  printf '%-40s %10s %10s %10s %10s\n' $row
done
python3 - "$scratch/rows" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
cols = list(zip(*rows))
names = ["ours_svg", "wpg2svg", "ours_png", "wpg2svg+rsvg"]
for i, name in enumerate(names, 1):
    values = [float(v) for v in cols[i]]
    print(f"{name}: median {statistics.median(values):.1f} ms, total {sum(values):.0f} ms over {len(values)} files")
svg = [float(t) / float(o) for o, t in zip(cols[1], cols[2])]
png = [float(t) / float(o) for o, t in zip(cols[3], cols[4])]
print(f"wpg2svg / ours per file (SVG): median {statistics.median(svg):.1f}x, lowest {min(svg):.1f}x")
print(f"wpg2svg+rsvg-convert / ours per file (PNG): median {statistics.median(png):.1f}x, lowest {min(png):.1f}x")
PY
largest=$(ls -S "${files[@]}" | head -1)
peak() { { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | sed -n "s/.*Maximum resident set size (kbytes): //p"; }
echo "peak memory, largest file $(basename "$largest") ($(stat -c %s "$largest") bytes):" \
  "ours SVG $(peak "$wpg" decode "$largest" -o "$scratch/l.svg") KB," \
  "ours PNG $(peak "$wpg" decode "$largest" -o "$scratch/l.png") KB," \
  "wpg2svg $(peak wpg2svg "$largest") KB, rsvg-convert of its SVG $(wpg2svg "$largest" > "$scratch/t.svg"; peak rsvg-convert "$scratch/t.svg" -o "$scratch/t.png") KB"
echo "a process that does nothing (/bin/true): $(best_ms /bin/true) ms"
mkdir -p "$scratch/one"
start=$(date +%s%N)
"$wpg" decode --format svg -o "$scratch/one" "${files[@]}" 2> /dev/null || true
end=$(date +%s%N)
echo "one process, one file at a time, all 55 to SVG: $(( (end - start) / 1000000 )) ms ($(( (end - start) / 55000 )) us a file)"
start=$(date +%s%N)
for f in "${files[@]}"; do wpg2svg "$f" > "$scratch/one/theirs.svg" 2> /dev/null || true; done
end=$(date +%s%N)
echo "wpg2svg over the 55, one after the other: $(( (end - start) / 1000000 )) ms"
mkdir -p "$scratch/batch"
start=$(date +%s%N)
batch_peak=$(peak "$wpg" decode -j 4 --format svg -o "$scratch/batch" "${files[@]}")
end=$(date +%s%N)
echo "one batch of all 55 to SVG (-j 4): $(( (end - start) / 1000000 )) ms, peak $batch_peak KB"
start=$(date +%s%N)
batch_peak=$(peak "$wpg" decode -j 4 -o "$scratch/batch" "${files[@]}")
end=$(date +%s%N)
echo "one batch of all 55 to PNG (-j 4): $(( (end - start) / 1000000 )) ms, peak $batch_peak KB"
