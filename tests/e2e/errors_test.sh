#!/usr/bin/env bash
# Failures: one line per file, "wpg: FILE: CAUSE", ending in "(result N)" when the module made
# the code N (wpg's own findings carry none), the others still converted, exit status 1; usage
# errors exit 2; an existing output survives a failed conversion and no temporary file is left.
source "$(dirname "$0")/lib.sh"

make_bad_inputs

# input | what stderr says
while IFS='|' read -r input message; do
  run 1 "$WPG" decode "$input" -o out.png
  expect_line err.txt "wpg: $input: $message"
  [ ! -e out.png ] || fail "$input: a failed decode left out.png"
  # info reads every row: the same line, for damaged rows too.
  run 1 "$WPG" info "$input"
  expect_line err.txt "wpg: $input: $message"
done <<'TABLE'
text.wpg|not a WPG file (result -9)
truncated.wpg|truncated row data: the file ends before its last row (result -9)
depth2.wpg|unsupported depth: the file has 2 bits per pixel (result -27)
overrun.wpg|damaged row data: a row runs past its width (result 0)
missing.wpg|cannot open the file: No such file or directory
TABLE

# Writing: a folder that does not exist, a full device on standard output.
run 1 "$WPG" decode poster4.wpg -o no/such/folder.png
expect_line err.txt "wpg: poster4.wpg: cannot write to no/such: No such file or directory"
if [ -w /dev/full ]; then
  "$WPG" decode poster4.wpg -o - > /dev/full 2> err.txt && fail "decode to /dev/full succeeded"
  expect_line err.txt "wpg: poster4.wpg: cannot write the output: No space left on device"
fi

# PNG inputs: not a PNG, cut short (a palette whose PLTE fits: read as the module asks; a PLTE
# larger than its colors need and RGB: read to learn colors), indices past the PLTE.
"$HELPER" make pal8 64 64 pal256.png && cp pal256.png cutpal256.png && "$HELPER" cut cutpal256.png $(( $(stat -c %s pal256.png) - 200 ))
"$HELPER" make rgb16 64 64 rgb.png && cp rgb.png cutrgb.png && "$HELPER" cut cutrgb.png 300
while IFS='|' read -r input message; do
  run 1 "$WPG" encode "$input" -o out.wpg
  expect_line err.txt "wpg: $input: $message"
  [ ! -e out.wpg ] || fail "$input: a failed encode left out.wpg"
done <<'TABLE'
text.png|not a PNG file
cutpal.png|truncated PNG: the file ends early
cutpal256.png|truncated PNG: the file ends early
cutrgb.png|truncated PNG: the file ends early
missing.png|cannot open the file: No such file or directory
badpal1.png|uses palette index 1, past the 1 entry of its PLTE
badpal2.png|uses palette index 3, past the 3 entries of its PLTE
badpal4.png|uses palette index 9, past the 5 entries of its PLTE
badpal8.png|uses palette index 30, past the 20 entries of its PLTE
TABLE
run 1 "$WPG" encode rgb.png -o no/such/folder.wpg
expect_line err.txt "wpg: rgb.png: cannot write to no/such: No such file or directory"

# An existing output survives a failed conversion, byte for byte.
echo "keep me" > keep.png
run 1 "$WPG" decode truncated.wpg -o keep.png
[ "$(cat keep.png)" = "keep me" ] || fail "a failed decode changed an existing output"
echo "keep me" > keep.wpg
run 1 "$WPG" encode cutpal.png -o keep.wpg
[ "$(cat keep.wpg)" = "keep me" ] || fail "a failed encode changed an existing output"
# ... and a successful one replaces it.
run 0 "$WPG" decode poster4.wpg -o keep.png
"$HELPER" describe keep.png > d.txt; expect_in d.txt "256x128 depth 4"

# Batches: a bad file in the middle stops nothing, in order or in parallel.
for jobs in 1 3; do
  rm -rf batch && mkdir batch
  run 1 "$WPG" decode -j "$jobs" lineart1.wpg text.wpg poster4.wpg truncated.wpg gradient8.wpg -o batch
  [ "$(ls batch | sort | tr '\n' ' ')" = "gradient8.png lineart1.png poster4.png " ] || fail "-j $jobs: batch holds $(ls -A batch)"
  expect_in err.txt "wpg: text.wpg: not a WPG file (result -9)"
  expect_in err.txt "wpg: truncated.wpg: truncated row data: the file ends before its last row (result -9)"
  expect_in err.txt "wpg: decoded 3 of 5 files, 2 failed"
  no_temporaries batch
  run 1 "$WPG" encode -j "$jobs" pal.png cutpal.png rgb.png -o batch
  [ -f batch/pal.wpg ] && [ -f batch/rgb.wpg ] && [ ! -e batch/cutpal.wpg ] || fail "-j $jobs: encode batch holds $(ls -A batch)"
  expect_in err.txt "wpg: encoded 2 of 3 files, 1 failed"
done
no_temporaries .

# On a terminal a progress bar counts the files done.
if command -v script > /dev/null; then
  script -qec "'$WPG' decode lineart1.wpg poster4.wpg -o batch" /dev/null > tty.txt 2>&1
  expect_in tty.txt "[########################] 2/2 100% "
  expect_in tty.txt "wpg: decoded 2 of 2 files"
fi

# Without a file's module wpg says so and fails; without any module, and without the WPG 1
# module for encode, it fails before reading a file.
WPG_MODULE="$work/no-such-module.so" run 1 "$WPG" decode poster4.wpg
expect_line err.txt "wpg: poster4.wpg: a WPG 1 file, but cannot load the WPG 1 module libwpgfilter.so ($work/no-such-module.so: cannot open shared object file: No such file or directory)"
WPG_MODULE="$work/no-such-module.so" WPG2_MODULE="$work/no-such-module.so" run 1 "$WPG" info poster4.wpg
expect_line err.txt "wpg: cannot load the WPG 1 module libwpgfilter.so ($work/no-such-module.so: cannot open shared object file: No such file or directory)"
"$HELPER" make pal8 8 8 small.png
WPG_MODULE="$work/no-such-module.so" run 1 "$WPG" encode small.png
expect_in err.txt "wpg: cannot load the WPG 1 module libwpgfilter.so"

# Usage errors: status 2, one line on what is wrong and the hint where the options are told.
while IFS='|' read -r message args; do
  # shellcheck disable=SC2086
  run 2 "$WPG" $args
  expect_in err.txt "$message"
  [ "$(wc -l < err.txt)" -eq 2 ] || fail "'$args': the usage error is $(wc -l < err.txt) lines, not the line and its hint"
  command=${args%% *}
  case $command in info|decode|encode) expect_in err.txt "(see 'wpg $command --help')" ;; *) expect_in err.txt "(see 'wpg --help')" ;; esac
done <<'TABLE'
no command given|
unknown command 'convert'|convert x.wpg
no input files|decode
wpg decode: unknown option '--fast'|decode --fast poster4.wpg
wpg decode: unknown option '--fast'|decode --fast=yes poster4.wpg
wpg decode: unknown option '-q'|decode -q poster4.wpg
wpg info: unknown option '--depth'|info --depth 4 poster4.wpg
wpg decode: -o needs a value|decode poster4.wpg -o
wpg decode: --width needs a value|decode poster4.wpg --width
--width needs a number of pixels from 1 to 32767|decode --width=0 poster4.wpg
poster4.wpg and poster4.wpg would both write|decode poster4.wpg poster4.wpg
. is a folder (-r takes the files under it)|decode .
standard input needs -o FILE or -o - to name its output|decode -
--depth takes 1, 4 or 8|encode --depth 2 pal.png
--format takes png, ppm, pgm, pbm, svg, pdf, ps or eps|decode --format gif poster4.wpg
-j needs a number of files from 1 to 256|decode -j 0 poster4.wpg
several inputs need -o to name an existing folder|decode poster4.wpg lineart1.wpg -o one.png
encode writes files only; -o - is for decode|encode pal.png -o -
-o - takes a single input|decode poster4.wpg lineart1.wpg -o -
no such folder: nowhere/|decode poster4.wpg -o nowhere/
TABLE

pass_or_fail
