#!/usr/bin/env bash
# wpg info: the table with each file's WPG version, JSON, a file that fails among good ones,
# --help and --version.
source "$(dirname "$0")/lib.sh"

cp "$SAMPLES"/*.wpg .
run 0 "$WPG" info gradient8.wpg lineart1.wpg poster4.wpg
expect_in out.txt "FILE           VERSION  WIDTH  HEIGHT  DEPTH  IMAGE SIZE  COMPRESSION     RESOLUTION  COLORS"
expect_in out.txt "gradient8.wpg        1    300     200      8       60000  Run Length   150 x 150 dpi     256"
expect_in out.txt "lineart1.wpg         1    320     200      1        8000  Run Length   300 x 300 dpi       2"
expect_in out.txt "poster4.wpg          1    256     128      4       16384  Run Length     96 x 96 dpi      16"
[ "$(wc -l < out.txt)" -eq 4 ] || fail "table has $(wc -l < out.txt) lines, expected 4"
[ ! -s err.txt ] || fail "info wrote to stderr: $(cat err.txt)"

run 0 "$WPG" info --json poster4.wpg lineart1.wpg
expect_in out.txt '{"file": "poster4.wpg", "version": 1, "width": 256, "height": 128, "depth": 4, "image_size": 16384, "compression": "Run Length", "x_resolution": 96, "y_resolution": 96, "colors": 16}'
expect_in out.txt '{"file": "lineart1.wpg", "version": 1, "width": 320, "height": 200, "depth": 1, "image_size": 8000, "compression": "Run Length", "x_resolution": 300, "y_resolution": 300, "colors": 2}'
[ "$(wc -l < out.txt)" -eq 2 ] || fail "JSON has $(wc -l < out.txt) lines, expected 2"

# A file that is not WPG between two good ones: both good ones listed, one line of failure, status 1.
printf 'hello, not a picture\n' > "odd \"name\".wpg"
run 1 "$WPG" info --json poster4.wpg "odd \"name\".wpg" lineart1.wpg
expect_in out.txt '"file": "poster4.wpg"'
expect_in out.txt '"file": "lineart1.wpg"'
expect_in out.txt '{"file": "odd \"name\".wpg", "error": "not a WPG file (result -9)"}'
expect_line err.txt 'wpg: odd "name".wpg: not a WPG file (result -9)
wpg: read 2 of 3 files, 1 failed'
run 1 "$WPG" info -j 3 poster4.wpg missing.wpg lineart1.wpg
expect_in out.txt "poster4.wpg"
expect_in out.txt "lineart1.wpg"
expect_line err.txt "wpg: missing.wpg: cannot open the file: No such file or directory
wpg: read 2 of 3 files, 1 failed"

run 0 "$WPG" --version
expect_in out.txt "wpg "
for command in info decode encode; do
  run 0 "$WPG" "$command" --help
  expect_in out.txt "usage: wpg $command"
done
run 0 "$WPG" --help
expect_in out.txt "usage: wpg COMMAND"

pass_or_fail
