#!/usr/bin/env bash
# Pillow's open and render of a WPG drawing through pillow_wpg: the best of RUNS in one process
# (after a warm-up that loads cairo), and the peak resident memory a separate process reaches,
# for a full render at 96 dpi, a 128 px thumbnail (rendered at that size) and a full render
# shrunk to 128 px. Default input: the largest shared drawing.
#   hosts/pillow/bench/drawing.sh BUILD [FILE...]
set -euo pipefail
build="$(cd "${1:?usage: drawing.sh BUILD [FILE...]}" && pwd)"
shift
source="$(cd "$(dirname "$0")/../../.." && pwd)"
files=("${@:-$source/../shared/samples/drawings/BACKGNDS-SCIENCE-SCI4.WPG}")
export WPG_MODULE="$build/bin/libwpgfilter.so" WPG2_MODULE="$build/bin/libwpg2filter.so"
export PYTHONPATH="$source/hosts/pillow"
for file in "${files[@]}"; do
  for how in open full thumbnail full-then-shrink; do
    /usr/bin/python3 - "$file" "$how" "${RUNS:-5}" <<'PY'
import os, resource, sys, time
import pillow_wpg
from PIL import Image
path, how, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
with Image.open(path) as warm:
    warm.thumbnail((8, 8))
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
steps = {"open": lambda im: None, "full": lambda im: im.load(),
         "thumbnail": lambda im: im.thumbnail((128, 128)),
         "full-then-shrink": lambda im: (im.load(), im.thumbnail((128, 128)))}
best = float("inf")
for _ in range(runs):
    start = time.perf_counter()
    with Image.open(path) as im:
        steps[how](im)
        size = im.size
    best = min(best, time.perf_counter() - start)
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(f"{os.path.basename(path)} {how:16s} {size[0]}x{size[1]}: {best * 1000:.1f} ms, "
      f"peak {peak / 1024:.1f} MiB ({(peak - base) / 1024:+.1f} over the warmed process)")
PY
  done
done
