#!/usr/bin/env bash
# WPG 2 files through wpg: the version in wpg info, every fixture and the shared samples decoded
# with the module's pixels and GraphicsMagick's (when gm is installed), and what wpg says of a
# file no module takes.
source "$(dirname "$0")/lib.sh"
: "${WPG2_SAMPLES:=$project_root/../shared/samples/wpg2}" "${WPG2_FIXTURES:=$project_root/build/bin/wpg2_gm_fixtures}"
[ -x "$WPG2_FIXTURES" ] || { echo "e2e: $WPG2_FIXTURES is missing; build the wpg2_gm_fixtures target" >&2; exit 1; }
have_gm=false
command -v gm > /dev/null && have_gm=true

# The fixtures: wpg's decode is the module's (written beside each by the fixture program), and
# GraphicsMagick's.
mkdir fixtures
"$WPG2_FIXTURES" fixtures || fail "the fixture program failed"
count=0
for wpg in fixtures/*.wpg; do
  name=$(basename "$wpg" .wpg)
  run 0 "$WPG" decode "$wpg" -o "$name.ppm"
  cmp -s "$name.ppm" "fixtures/$name.ppm" || fail "$name: wpg decode differs from the module's rows"
  if $have_gm; then
    gm convert "$wpg[0]" "$name.gm.ppm" && cmp -s "$name.ppm" "$name.gm.ppm" || fail "$name: wpg decode differs from gm's"
  fi
  count=$((count + 1))
done
[ "$count" -gt 30 ] || fail "only $count fixtures"

# The shared samples, decoded to PNG; each is a WPG 2 file in wpg info.
if [ -d "$WPG2_SAMPLES" ]; then
  for sample in gm_input2_4 gm_input2_8 im_input; do
    run 0 "$WPG" decode "$WPG2_SAMPLES/$sample.wpg" -o "$sample.png"
    run 0 "$WPG" info --json "$WPG2_SAMPLES/$sample.wpg"
    expect_in out.txt '"version": 2'
    if $have_gm; then
      gm convert "$WPG2_SAMPLES/$sample.wpg[0]" "$sample.gm.png" && same_pixels "$sample.png" "$sample.gm.png"
    fi
  done
  run 0 "$WPG" info "$WPG2_SAMPLES/im_input.wpg" "$SAMPLES/poster4.wpg"
  expect_in out.txt "VERSION"
  expect_in out.txt "im_input.wpg        2     32      32      1"
fi

# Files no module takes, and why, from wpg's own look at their records (vector records with
# nothing to draw: the drawing reader's reason follows).
header1='\xffWPC\x10\x00\x00\x00\x01\x16\x01\x00\x00\x00\x00\x00'
header2='\xffWPC\x10\x00\x00\x00\x01\x16\x02\x00\x00\x00\x00\x00'
printf "$header1"'\x0f\x06\x01\x00\x40\x01\xc8\x00\x02\x08\x00\x00\x00\x00\x10\x00\x10\x00\x10\x00' > vector1.wpg
printf "$header2"'\x04\x15\x00\x04\x00\x00\x00\x00\x04\x02\x00\x00' > vector2.wpg
printf "$header2"'\x04\x15\x00\x04\x00\x00\x00\x00' > vector2_no_end.wpg
printf "$header2"'\x04\x0e\x00\x0a\x02\x00\x01\x00\x08\x00\x01\x02\x03\x04\x04\x02\x00\x00' > deep.wpg
printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > letter.doc
printf '\xffWPC\x10\x00\x00\x00\x01\x16\x03\x00\x00\x00\x00\x00\x04\x02\x00\x00' > version3.wpg
printf 'plain words\n' > words.wpg
# The same cause whatever the output: a PNG, or SVG (for the drawing reader's page).
while IFS='|' read -r input message; do
  for out in out.png out.svg; do
    run 1 "$WPG" decode "$input" -o "$out"
    expect_line err.txt "wpg: $input: $message"
    [ ! -e "$out" ] || fail "$input: a refused decode left $out"
  done
done <<'TABLE'
vector1.wpg|a vector drawing wpg cannot read: no drawing object in the file
vector2.wpg|a vector drawing wpg cannot read: no Start record where the header says the records begin
vector2_no_end.wpg|a vector drawing wpg cannot read: no Start record where the header says the records begin
deep.wpg|a WPG 2 bitmap of 24 bits per pixel: wpg reads 1, 2, 4 and 8 bits per pixel (result -27)
letter.doc|an OLE compound file that cannot be read (libgsf: No OLE2 signature)
version3.wpg|a WPG file of version 3: wpg reads versions 1 and 2 (result -9)
words.wpg|not a WPG file (result -9)
TABLE

# Without the WPG 2 module a WPG 2 file says so, and WPG 1 files still convert.
cp fixtures/depth8_runs_13.wpg two.wpg
WPG2_MODULE="$work/no-such-module.so" run 1 "$WPG" decode two.wpg "$SAMPLES/poster4.wpg" -o .
expect_line err.txt "wpg: two.wpg: a WPG 2 file, but cannot load the WPG 2 module libwpg2filter.so ($work/no-such-module.so: cannot open shared object file: No such file or directory)
wpg: decoded 1 of 2 files, 1 failed"
[ -s poster4.png ] || fail "poster4.wpg was not decoded without the WPG 2 module"

pass_or_fail
