#!/usr/bin/env bash
# Pillow's loads of a WPG file through pillow_wpg on one thread and on several: the same
# LOADS loads (Image.open + load()) on a pool of 1 thread, then of THREADS threads, median of
# RUNS rounds each, with the throughput and the speed-up. The module runs outside Python's
# lock, so the loads overlap. Inputs are the benchmark's (wpg_bench --write-inputs).
#   hosts/pillow/bench/threads.sh BUILD [INPUT]     default input dither8_4000
set -euo pipefail
build="$(cd "${1:?usage: threads.sh BUILD [INPUT]}" && pwd)"
source="$(cd "$(dirname "$0")/../../.." && pwd)"
input="${2:-dither8_4000}"
work="$(mktemp -d /dev/shm/pillow-bench.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/wpg_bench" --write-inputs "$work" > /dev/null
export WPG_MODULE="$build/bin/libwpgfilter.so" PYTHONPATH="$source/hosts/pillow"
/usr/bin/python3 - "$work/$input.wpg" "${LOADS:-12}" "${THREADS:-6}" "${RUNS:-5}" <<'PY'
import statistics, sys, time
from concurrent.futures import ThreadPoolExecutor
import pillow_wpg
from PIL import Image
path, loads, threads, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
def load(_):
    with Image.open(path) as im:
        im.load()
def round_of(workers):
    with ThreadPoolExecutor(workers) as pool:
        list(pool.map(load, range(workers)))  # every worker started and warm
        start = time.perf_counter()
        list(pool.map(load, range(loads)))
        return time.perf_counter() - start
name = path.rsplit("/", 1)[-1]
alone = statistics.median(round_of(1) for _ in range(runs))
together = statistics.median(round_of(threads) for _ in range(runs))
print(f"{name}: {loads} loads on 1 thread {alone * 1e3:.0f} ms ({loads / alone:.1f} loads/s), "
      f"on {threads} threads {together * 1e3:.0f} ms ({loads / together:.1f} loads/s): "
      f"{alone / together:.2f}x the throughput")
PY
