#!/usr/bin/env bash
# A long fuzz campaign of one target on several cores (libFuzzer's -fork), at the lowest
# priority, with the fuzzers scripts/fuzz.sh builds. Usage:
#   scripts/fuzz-campaign.sh run TARGET SECONDS [WORKERS, default 8]
#   scripts/fuzz-campaign.sh jobs TARGET SECONDS [WORKERS, default 8]
#   scripts/fuzz-campaign.sh merge TARGET
# run starts from fuzz/corpus/TARGET and fuzz/found/TARGET, keeps going past findings (each kept
# in build-fuzz/campaign/findings/TARGET) and prints the executions it made. merge adds to
# fuzz/found/TARGET the campaign's inputs that bring features neither the seeds nor found/ have
# (libFuzzer's -merge=1, which takes the smallest such inputs); it prints the edges and features
# the seeds and found/ reach. The figures go into fuzz/CAMPAIGN.md. jobs runs WORKERS long-lived
# fuzzers on one shared corpus instead of -fork's short-lived ones: for targets whose process start
# is most of an input's cost (pixbuf_load starts gdk-pixbuf and fontconfig); a finding ends its job.
# WPG_FUZZ_BUILD picks the build (scripts/fuzz.sh builds it; WPG_FUZZ_SANITIZE= for one without sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
mode="$1"
target="$2"
build="${WPG_FUZZ_BUILD:-build-fuzz}"
campaign="$build/campaign"
fuzzer="$build/bin/${target}_fuzzer"
[ -x "$fuzzer" ] || { echo "no $fuzzer: build it with scripts/fuzz.sh 0 $target" >&2; exit 2; }
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# fontconfig's process-long caches, which drawings with text reach through cairo, are no leak of ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/e2e/lsan.supp:print_suppressions=0}"
mkdir -p "$campaign/$target" "$campaign/findings/$target" "$campaign/logs" "fuzz/found/$target"
# The longest input of the target, as the bounded fuzz runs give it.
max_len="$(bash scripts/fuzz.sh --max-len "$target")"

case "$mode" in
  run)
    seconds="$3"
    workers="${4:-8}"
    log="$campaign/logs/$target-$(git rev-parse --short HEAD)-$(date +%Y%m%dT%H%M%S).log"
    nice -n 19 "$fuzzer" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      -dict="$(bash scripts/fuzz.sh --dict "$target")" -artifact_prefix="$campaign/findings/$target/" \
      "$campaign/$target" "fuzz/corpus/$target" "fuzz/found/$target" > "$log" 2>&1 || true
    # The last status line's count and time: a run stopped early says how long it ran.
    last=$(grep -E '^#[0-9]+: cov' "$log" | tail -1)
    executions=$(echo "$last" | sed -n 's/^#\([0-9]*\):.*/\1/p')
    ran=$(echo "$last" | sed -n 's/.* time: \([0-9]*\)s.*/\1/p')
    echo "$target: ${executions:-0} executions in ${ran:-0} s on $workers workers (log $log)"
    echo "findings: $(ls "$campaign/findings/$target" | wc -l) in $campaign/findings/$target"
    ;;
  jobs)
    seconds="$3"
    workers="${4:-8}"
    logs="$campaign/logs/$target-$(git rev-parse --short HEAD)-$(date +%Y%m%dT%H%M%S)"
    mkdir -p "$logs"
    root="$PWD"
    # libFuzzer writes each job's log as fuzz-N.log in the folder it runs in.
    (cd "$logs" && nice -n 19 "$root/$fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
      -dict="$root/$(bash "$root/scripts/fuzz.sh" --dict "$target")" \
      -artifact_prefix="$root/$campaign/findings/$target/" \
      "$root/$campaign/$target" "$root/fuzz/corpus/$target" "$root/fuzz/found/$target" > jobs.log 2>&1) || true
    executions=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{n += $1} END {print n + 0}')
    echo "$target: $executions executions in $seconds s on $workers jobs (logs $logs)"
    echo "findings: $(ls "$campaign/findings/$target" | wc -l) in $campaign/findings/$target"
    ;;
  merge)
    # The seeds and found/ side by side in one folder; the merge adds only inputs that bring
    # features none of them has, and those go to found/.
    merged=$(mktemp -d)
    trap 'rm -rf "$merged"' EXIT
    cp fuzz/corpus/"$target"/* "$merged/"
    cp fuzz/found/"$target"/* "$merged/" 2>/dev/null || true
    before=$(ls "$merged" | sort)
    "$fuzzer" -merge=1 -rss_limit_mb=2048 -max_len="$max_len" "$merged" "$campaign/$target" \
      > "$campaign/logs/$target-merge.log" 2>&1
    added=0
    for f in $(comm -13 <(echo "$before") <(ls "$merged" | sort)); do
      cp "$merged/$f" "fuzz/found/$target/"
      added=$((added + 1))
    done
    reach=$("$fuzzer" -runs=0 -rss_limit_mb=2048 -max_len="$max_len" "fuzz/corpus/$target" "fuzz/found/$target" 2>&1 |
      grep -o 'INITED cov: [0-9]* ft: [0-9]*' || true)
    echo "$target: $added inputs added to fuzz/found/$target ($(ls "fuzz/found/$target" | wc -l) in all); seeds and found/: ${reach#INITED }"
    ;;
  *)
    echo "usage: $0 run|jobs TARGET SECONDS [WORKERS] | merge TARGET" >&2
    exit 2
    ;;
esac
