#!/usr/bin/env bash
# The command-line tool's end-to-end tests once more with every wpg run under valgrind
# memcheck, then the example host over the samples, the fuzz replays over their corpora and
# crashers, the drawing library's C test and the gdk-pixbuf loader's C tests (rasters, drawings). Any memcheck error or leak in any run fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=build-valgrind
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWPG_BUILD_TESTS=ON -DWPG_BUILD_TOOLS=ON -DWPG_BUILD_BENCH=OFF > /dev/null
replays=(info load save encode wpg2_load drawing png_in png_out extract)
targets=(wpg_example $(printf '%s_replay ' "${replays[@]}") wpg wpg_e2e_helper wpg2_gm_fixtures wpgdraw_test wpgconvert_test)
# The gdk-pixbuf loader's C test, when gdk-pixbuf is there to build it against.
pixbuf=0
if pkg-config --exists gdk-pixbuf-2.0; then
  targets+=(pixbufloader-wpg pixbufloader-wpg-tree pixbuf_load_test pixbuf_drawing_test wpg)
  pixbuf=1
fi
cmake --build "$build" -j "${WPG_JOBS:-2}" --target "${targets[@]}"

logs="$root/$build/valgrind"
rm -rf "$logs" && mkdir -p "$logs"
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
          --errors-for-leak-kinds=definite,indirect --suppressions="$root/tests/e2e/memcheck.supp"
          --log-file="$logs/%p.log")
failed=0

# The e2e scripts run "$WPG"; here that is a wrapper that runs the real tool under memcheck.
if [ -x "$build/bin/wpg" ]; then
  wrapper="$logs/wpg-under-memcheck"
  printf '#!/bin/sh\nexec %s %q "$@"\n' "$(printf '%q ' "${memcheck[@]}")" "$root/$build/bin/wpg" > "$wrapper"
  chmod +x "$wrapper"
  for script in tests/e2e/*_test.sh; do
    # The interrupt test times signals against a running conversion; under memcheck its
    # waits do not hold, so it stays with the ordinary run.
    [ "$(basename "$script")" = interrupt_test.sh ] && continue
    status=0
    start=$(date +%s)
    # The collection test's tree is 3 folders here, not 100: the same code, 300 files; the run
    # it kills with SIGKILL is named in killed.txt, as its log can have no summary.
    COLLECTION_FOLDERS=3 KILLED_PIDS="$logs/killed.txt" WPG="$wrapper" HELPER="$root/$build/bin/wpg_e2e_helper" SAMPLES="$root/samples" \
      WPG2_FIXTURES="$root/$build/bin/wpg2_gm_fixtures" \
      bash "$script" > "$logs/$(basename "$script" .sh).out" 2>&1 || status=$?
    case "$status" in
      0) echo "$(basename "$script"): passed under memcheck in $(( $(date +%s) - start )) s" ;;
      77) echo "$(basename "$script"): skipped" ;;
      *) echo "$(basename "$script"): FAILED ($status)"; tail -n 20 "$logs/$(basename "$script" .sh).out"; failed=1 ;;
    esac
  done
else
  echo "no wpg tool in this tree: the example host and the replays only"
fi

run() {
  if ! "${memcheck[@]}" "$@" > /dev/null 2>&1; then
    echo "FAILED under memcheck: $*"
    failed=1
  fi
}
run "$build/bin/wpg_example" samples/*.wpg
for target in "${replays[@]}"; do
  inputs=("fuzz/corpus/$target")
  [ -d "fuzz/found/$target" ] && inputs+=("fuzz/found/$target")
  [ -d "tests/crashers/$target" ] && inputs+=("tests/crashers/$target")
  run "$build/bin/${target}_replay" "${inputs[@]}"
done
# The conversion library's C test (wpg decode as one call, for the Python API).
run "$build/bin/wpgconvert_test" samples/poster4.wpg "$build"

# The drawing library's C test (its wpg runs, outside memcheck, are the references: the forks
# that start them write no logs of their own).
status=0
"${memcheck[@]}" --child-silent-after-fork=yes "$build/bin/wpgdraw_test" "$root/$build/bin/wpg" "$root/../shared/samples" "$root/samples" \
  "$logs/wpgdraw-scratch" > "$logs/wpgdraw_test.out" 2>&1 || status=$?
case "$status" in
  0) echo "drawing library C test: passed under memcheck" ;;
  77) echo "drawing library C test: skipped" ;;
  *) echo "drawing library C test: FAILED ($status)"; tail -n 20 "$logs/wpgdraw_test.out"; failed=1 ;;
esac

# The gdk-pixbuf loader's test scripts, each running its C test under memcheck.
pixbuf_script() {  # pixbuf_script NAME WORDS: hosts/gdk-pixbuf/tests/NAME.sh
  local status=0
  WPG_RUN_UNDER="${memcheck[*]}" bash "hosts/gdk-pixbuf/tests/$1.sh" "$build" . > "$logs/gdk_pixbuf_$1.out" 2>&1 ||
    status=$?
  case "$status" in
    0) echo "$2: passed under memcheck" ;;
    77) echo "$2: skipped" ;;
    *) echo "$2: FAILED ($status)"; tail -n 20 "$logs/gdk_pixbuf_$1.out"; failed=1 ;;
  esac
}
if [ "$pixbuf" = 1 ]; then
  pixbuf_script pixbuf_test "gdk-pixbuf loader C test"
  # On a few drawings and mutants: the script's own choice under memcheck.
  pixbuf_script drawing_test "gdk-pixbuf drawings test"
fi

# Every process memcheck watched reports its errors in its own log, but one killed by SIGKILL.
if [ -f "$logs/killed.txt" ]; then
  while read -r pid; do
    echo "memcheck: process $pid was killed with SIGKILL by its test; its log has no summary"
    rm -f "$logs/$pid.log"
  done < "$logs/killed.txt"
fi
runs=$(ls "$logs"/*.log | wc -l)
bad=$(grep -L "ERROR SUMMARY: 0 errors" "$logs"/*.log || true)
if [ -n "$bad" ]; then
  echo "memcheck found errors in:"
  for log in $bad; do echo "== $log"; head -n 40 "$log"; done
  failed=1
fi
echo "memcheck: $runs processes checked"
exit "$failed"
