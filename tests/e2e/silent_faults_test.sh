#!/usr/bin/env bash
# Conversions that once exited 0 with a wrong result: two inputs writing one output, --width on
# a raster, a name that is not UTF-8 in JSON, a cut file passing wpg info, and warnings with no
# way to fail on them (--strict); the CPUs -j takes by default.
source "$(dirname "$0")/lib.sh"
tool="$project_root/tests/e2e/ppm_tool.py"
cp "$SAMPLES"/*.wpg .

# Two inputs with one output name: refused before anything is written; -r keeps them apart.
mkdir a b out
cp poster4.wpg a/x.wpg && cp lineart1.wpg b/x.wpg
run 2 "$WPG" decode a/x.wpg b/x.wpg -o out/
expect_in err.txt "a/x.wpg and b/x.wpg would both write out//x.png; -r keeps their folders apart under -o DIR"
[ -z "$(ls -A out)" ] || fail "a refused run wrote $(ls -A out)"
run 2 "$WPG" decode a/x.wpg ./a//x.wpg
expect_in err.txt "would both write"
run 0 "$WPG" decode -r a/x.wpg b/x.wpg -o out
"$HELPER" describe out/a/x.png > d.txt; expect_in d.txt "256x128 depth 4"
"$HELPER" describe out/b/x.png > d.txt; expect_in d.txt "320x200 depth 1"
run 2 "$WPG" encode out/a/x.png out/b/x.png -o out
expect_in err.txt "would both write out/x.wpg"

# --width/--height on a raster: nearest neighbour at the file's depth and colors, pHYs keeping
# the inches; one side alone keeps the proportions.
while IFS='|' read -r input args size; do
  rm -f scaled.ppm
  # shellcheck disable=SC2086
  run 0 "$WPG" decode "$input" $args -o scaled.ppm
  run 0 "$WPG" decode "$input" -o full.ppm
  python3 "$tool" nearest full.ppm scaled.ppm > n.txt || fail "$input $args: $(cat n.txt)"
  expect_line n.txt "$size"
done <<'TABLE'
poster4.wpg|--width=128|128x64
poster4.wpg|--height 200|400x200
lineart1.wpg|--width 77 --height 33|77x33
gradient8.wpg|--width 1|1x1
gradient8.wpg|--width=601|601x401
TABLE
run 0 "$WPG" decode poster4.wpg --width 128 -o small.png
"$HELPER" describe small.png > d.txt; expect_in d.txt "128x64 depth 4"
run 0 "$WPG" decode lineart1.wpg --width 640 -o big.png
"$HELPER" describe big.png > d.txt; expect_in d.txt "640x400 depth 1"
run 1 "$WPG" decode poster4.wpg --width 30000 --height 30000 -o huge.png
expect_in err.txt "pixels"

# A name that is not UTF-8: valid JSON, U+FFFD in "file" and its bytes in "file_hex".
cp poster4.wpg $'caf\xe9.wpg'
run 0 "$WPG" info --json $'caf\xe9.wpg'
python3 -c '
import json, sys
line = json.loads(open("out.txt", "rb").read().decode("utf-8"))
assert line["file"] == "caf\ufffd.wpg", line
assert bytes.fromhex(line["file_hex"]) == b"caf\xe9.wpg", line
' 2> py.txt || fail "info --json of caf\\xe9.wpg: $(cat py.txt)"
run 0 "$WPG" info --json poster4.wpg
expect_not_in out.txt "file_hex"

# A raster cut short fails wpg info as it fails decode; the JSON line says why.
cp gradient8.wpg cut8.wpg && "$HELPER" cut cut8.wpg 20000
run 1 "$WPG" info --json cut8.wpg
expect_in out.txt '{"file": "cut8.wpg", "error": "truncated row data: the file ends before its last row (result -9)"}'
run 1 "$WPG" decode cut8.wpg -o cut8.png

# A drawing cut short: listed with its warnings, and failed; --strict fails a warned decode
# without writing it.
drawing="$project_root/../shared/samples/drawings/CLIPART-PLANTS-GERANIUM.WPG"
if [ -f "$drawing" ]; then
  head -c 3000 "$drawing" > cutdrawing.wpg
  run 1 "$WPG" info --json cutdrawing.wpg
  python3 -c '
import json
line = json.loads(open("out.txt").read())
assert line["kind"] == "drawing" and line["error"].startswith("cut short") and line["warnings"], line
' 2> py.txt || fail "info --json of a cut drawing: $(cat py.txt)"
  run 0 "$WPG" decode cutdrawing.wpg -o cut.png
  expect_in err.txt "warning: a record runs past the end of the file"
  rm -f cut.png
  run 1 "$WPG" decode --strict cutdrawing.wpg -o cut.png
  expect_in err.txt "wpg: cutdrawing.wpg: warnings are failures under --strict; nothing written"
  [ ! -e cut.png ] || fail "--strict wrote the warned output"
  run 0 "$WPG" decode --strict poster4.wpg -o whole.png
else
  echo "SKIPPED: the cut drawing checks (no $drawing)"
fi
# --strict on encode: a PNG with alpha warns, and fails.
"$HELPER" make rgba 8 8 alpha.png
run 0 "$WPG" encode alpha.png -o alpha.wpg
run 1 "$WPG" encode --strict alpha.png -o alpha2.wpg
expect_in err.txt "warning: has transparency"
[ ! -e alpha2.wpg ] || fail "--strict encode wrote alpha2.wpg"

# -j by default: the CPUs this process may use. Each file is a FIFO no one writes yet, so each
# worker waits on one: the threads are the workers and the main thread.
if command -v taskset > /dev/null && [ "$(nproc --all)" -ge 2 ]; then
  for i in 1 2 3 4 5 6; do mkfifo "f$i.wpg"; done
  taskset -c 0,1 "$WPG" info f1.wpg f2.wpg f3.wpg f4.wpg f5.wpg f6.wpg > /dev/null 2>&1 &
  pid=$!
  # Until the workers wait (memcheck starts slowly), then a moment for any more to start.
  for _ in $(seq 1 400); do
    [ "$(ls /proc/$pid/task 2> /dev/null | wc -l)" -ge 3 ] && break
    sleep 0.05
  done
  sleep 0.3
  threads=$(ls /proc/$pid/task | wc -l)
  kill "$pid"; wait "$pid" 2> /dev/null
  [ "$threads" -eq 3 ] || fail "under taskset -c 0,1 wpg ran $threads threads, expected 2 workers and main"
fi

pass_or_fail
