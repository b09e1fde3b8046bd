#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined sanitizers) in build-fuzz
# and runs them. Usage: scripts/fuzz.sh [seconds per target, default 600; 0 builds only] [target ...]
# Targets: every fuzz/<target>_fuzzer.cpp (default all, run side by side at low priority; pixbuf_load
# only where gdk-pixbuf is);
# scripts/fuzz.sh --dict (--max-len) TARGET prints a target's dictionary (longest input). New inputs
# that widen coverage go to build-fuzz/corpus/<target>; findings to build-fuzz/findings/<target>,
# and the run fails when any target found something. fuzz/found/<target> keeps what a long run found
# that widens coverage (its corpus merged with <target>_fuzzer -merge=1 fuzz/found/<target> ...),
# so that CI's short runs start from it and the replays check it. Logs: build-fuzz/fuzz-logs (or $WPG_FUZZ_LOGS).
set -euo pipefail
cd "$(dirname "$0")/.."
# A target's own dictionary, fuzz/dict/<target>.dict; the row encoder's packets; WPG 2 records
# for the second module's targets; WPG records.
dict_of() {
  if [ -f "fuzz/dict/$1.dict" ]; then echo "fuzz/dict/$1.dict"
  elif [ "$1" = encode ]; then echo fuzz/dict/rows.dict
  elif [ "${1#wpg2_}" != "$1" ]; then echo fuzz/dict/wpg2.dict
  else echo fuzz/dict/wpg.dict; fi
}
# The longest input: PNG reading is bounded for files under 1 KiB; WPG inputs reach the wide rows.
max_len_of() { if [ "$1" = png_in ]; then echo 1024; else echo 70000; fi; }
# The renderer's target makes a slow or fat render a finding: two seconds and 512 MB an input.
limits_of() { if [ "$1" = render ]; then echo "-timeout=2 -rss_limit_mb=512"; else echo "-timeout=10 -rss_limit_mb=2048"; fi; }
# Its 512 MB holds ASan's quarantine of freed blocks too (256 MB by default), which fills over a
# run of many renders whose live heap stays near 40 MB: a smaller one keeps the limit the renders'.
asan_of() { if [ "$1" = render ]; then echo ":quarantine_size_mb=16"; fi; }
if [ "${1:-}" = --dict ]; then dict_of "$2"; exit 0; fi
if [ "${1:-}" = --max-len ]; then max_len_of "$2"; exit 0; fi
seconds="${1:-600}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for source in fuzz/*_fuzzer.cpp; do targets+=("$(basename "$source" _fuzzer.cpp)"); done
  # The gdk-pixbuf loader's target is built only where gdk-pixbuf is.
  if ! pkg-config --exists gdk-pixbuf-2.0; then
    for i in "${!targets[@]}"; do [ "${targets[$i]}" = pixbuf_load ] && unset 'targets[i]'; done
    targets=("${targets[@]}")
  fi
fi
build="${WPG_FUZZ_BUILD:-build-fuzz}"
logs="${WPG_FUZZ_LOGS:-$build/fuzz-logs}"

# WPG_FUZZ_SANITIZE= builds libFuzzer alone (crashes, hangs and the targets' own checks), about
# three times as fast on the loader's target; its programs export their symbols, as the sanitizers'
# runtime does, so the modules the loader opens find libFuzzer's counters.
sanitize="${WPG_FUZZ_SANITIZE-address,undefined}"
exported=""
[ -n "$sanitize" ] || exported="-rdynamic"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWPG_BUILD_FUZZERS=ON \
  -DWPG_SANITIZE="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$exported" -DWPG_BUILD_TOOLS=ON -DWPG_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j "${WPG_JOBS:-2}" --target $(printf '%s_fuzzer ' "${targets[@]}")
[ "$seconds" != 0 ] || exit 0

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# fontconfig's process-long caches, which drawings with text reach through cairo, are no leak of ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/e2e/lsan.supp:print_suppressions=0}"
mkdir -p "$logs"
pids=()
for target in "${targets[@]}"; do
  dict=$(dict_of "$target")
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings" "fuzz/found/$target"
  # shellcheck disable=SC2046
  ASAN_OPTIONS="$ASAN_OPTIONS$(asan_of "$target")" nice -n 10 "$build/bin/${target}_fuzzer" \
    -max_total_time="$seconds" $(limits_of "$target") \
    -max_len="$(max_len_of "$target")" -dict="$dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "fuzz/corpus/$target" "fuzz/found/$target" > "$logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$target.log" | grep -o '[0-9]*$' || echo '?')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$logs/$target.log" | grep -o '[0-9]*$' || echo '?')
  echo "$target: $status, $execs execs, $rate execs/s (log $logs/$target.log)"
  if [ "$status" = FAILED ]; then
    grep -m5 -E 'ERROR|invariant broken|SUMMARY' "$logs/$target.log" || true
    ls "$build/findings/$target"
  fi
done
exit "$failed"
