#!/usr/bin/env bash
# wpg encode: the depth each kind of PNG gets, --depth, refusals, alpha, resolution.
source "$(dirname "$0")/lib.sh"

# kind, depth chosen without --depth
while read -r kind depth; do
  "$HELPER" make "$kind" 37 23 "$kind.png" || fail "helper could not make $kind"
  run 0 "$WPG" encode "$kind.png"
  [ "$(depth_of "$kind.wpg")" = "$depth" ] || fail "$kind became depth $(depth_of "$kind.wpg"), expected $depth"
done <<'TABLE'
bw1 1
wb1 1
pal1 4
pal2 4
pal4 4
pal4few 4
pal8 8
pal8few 4
gray1 1
graybw 1
rgbbw 1
gray2 4
gray4 4
gray8few 4
rgb2 4
rgb16 4
gray8 8
gray16 8
rgb200 8
rgb256 8
TABLE

# Palette PNGs get the depth of the colors their pixels use, whatever their PLTE's size.
# Columns: name, bits, PLTE entries, entries set (I=RRGGBB; every other entry i is (i, i, 255 - i),
# never black or white), entries the pixels use, depth asked (auto: none), depth of the file and
# its colors (a depth 8 file holds 256), interlace. Each decodes to the PNG's pixels.
ramp16=$(seq -s, 0 17 255)
while read -r name bits entries set used asked depth colors laced; do
  "$HELPER" palette "$bits" "$entries" "$set" "$used" 23 11 "$name.png" $laced || fail "helper could not make $name"
  encode_at "$asked" "$name.png" "$name-$asked.wpg"
  "$WPG" info --json "$name-$asked.wpg" > info.txt
  expect_in info.txt "\"depth\": $depth,"
  expect_in info.txt "\"colors\": $colors}"
  run 0 "$WPG" decode "$name-$asked.wpg" -o "$name-$asked-back.png"
  same_pixels "$name.png" "$name-$asked-back.png"
done <<TABLE
used16     8 256 -                                 $ramp16                     auto 4 16
used16     8 256 -                                 $ramp16                     8    8 256
used16     8 256 -                                 $ramp16                     4    4 16
used16laced 8 256 -                                $ramp16                     auto 4 16 interlace
used17     8 256 -                                 $ramp16,1                   auto 8 256
usedbw     8 256 3=000000,200=FFFFFF               3,200                       auto 1 2
usedbw     8 256 3=000000,200=FFFFFF               3,200                       4    4 2
usedwhite  8 256 7=FFFFFF                          7                           auto 1 2
used2      8 256 -                                 5,9                         auto 4 2
pal4bw     4 16  0=FFFFFF,7=000000                 7,0                         auto 1 2
dups       8 256 16=000000,99=000000,250=FFFFFF    16,99,250                   auto 1 2
dups16     8 256 200=0000FF,201=1111EE             $ramp16,200,201             auto 4 16
TABLE

# A PNG that can be read only once (a FIFO) keeps its PLTE as the color map.
rm -f fifo.png && mkfifo fifo.png
cat used16.png > fifo.png &
run 0 "$WPG" encode fifo.png -o fifo.wpg
wait
[ "$(depth_of fifo.wpg)" = 8 ] || fail "a FIFO's 256-entry PLTE gave depth $(depth_of fifo.wpg), expected 8"
run 0 "$WPG" decode fifo.wpg -o fifo-back.png
same_pixels used16.png fifo-back.png
# A gray or RGB PNG needs a second read, so from a FIFO it is refused at once, never waited on.
for kind in gray4 rgb16; do
  rm -f fifo.png && mkfifo fifo.png
  "$HELPER" make "$kind" 37 23 "fifo-$kind.png"
  cat "fifo-$kind.png" > fifo.png 2> /dev/null &
  run 1 timeout 10 "$WPG" encode fifo.png -o "fifo-$kind.wpg"
  wait
  expect_line err.txt "wpg: fifo.png: a gray or RGB PNG is read twice (first for its colors), which a FIFO or other stream cannot be: copy it to a file first"
  [ ! -e "fifo-$kind.wpg" ] || fail "a refused FIFO input left fifo-$kind.wpg"
done

# --depth: kind, depth asked, exit status, what stderr says
while IFS='|' read -r kind depth status message; do
  [ -f "$kind.png" ] || "$HELPER" make "$kind" 37 23 "$kind.png"
  run "$status" "$WPG" encode --depth "$depth" "$kind.png" -o "asked-$kind-$depth.wpg"
  if [ "$status" -eq 0 ]; then
    [ "$(depth_of "asked-$kind-$depth.wpg")" = "$depth" ] || fail "$kind --depth $depth gave depth $(depth_of "asked-$kind-$depth.wpg")"
  else
    expect_line err.txt "wpg: $kind.png: $message"
    [ ! -e "asked-$kind-$depth.wpg" ] || fail "refused $kind --depth $depth left an output"
  fi
done <<'TABLE'
rgb16|8|0|
bw1|4|0|
bw1|8|0|
pal8few|4|0|
gray2|8|0|
rgb200|4|1|has 196 colors; depth 4 holds at most 16 (wpg never reduces colors)
pal8|4|1|has 215 colors; depth 4 holds at most 16 (wpg never reduces colors)
rgb2|1|1|has colors other than black and white; a 1-bit WPG file holds only black and white (use --depth 4 or 8)
pal1|1|1|has colors other than black and white; a 1-bit WPG file holds only black and white (use --depth 4 or 8)
used2|1|1|has colors other than black and white; a 1-bit WPG file holds only black and white (use --depth 4 or 8)
used17|4|1|has 17 colors; depth 4 holds at most 16 (wpg never reduces colors)
TABLE

"$HELPER" make rgb300 40 40 rgb300.png
run 1 "$WPG" encode rgb300.png
expect_line err.txt "wpg: rgb300.png: has 298 colors; depth 8 holds at most 256 (wpg never reduces colors)"
[ ! -e rgb300.wpg ] || fail "refused rgb300 left an output"

# WPG sizes are 16-bit.
"$HELPER" make rgb16 70000 1 wide.png
run 1 "$WPG" encode wide.png
expect_line err.txt "wpg: wide.png: 70000 x 1 pixels; a WPG bitmap holds at most 65535 x 65535"

# Alpha is composited onto white, with a warning; the file still converts.
for kind in rgba grayalpha palalpha; do
  "$HELPER" make "$kind" 30 20 "$kind.png"
  run 0 "$WPG" encode "$kind.png"
  expect_line err.txt "wpg: $kind.png: warning: has transparency; composited onto white"
done
run 0 "$WPG" encode rgb16.png
expect_not_in err.txt "warning"

# Resolution from pHYs in dots per inch; none without pHYs.
"$HELPER" make rgb16 20 10 dpi.png 300
run 0 "$WPG" encode dpi.png
"$WPG" info --json dpi.wpg > info.txt
expect_in info.txt '"x_resolution": 300, "y_resolution": 300'
"$WPG" info --json rgb16.wpg > info.txt
expect_in info.txt '"x_resolution": 0, "y_resolution": 0'

# Output naming: -o FILE, -o DIR.
mkdir -p outdir
run 0 "$WPG" encode rgb16.png bw1.png -o outdir
[ -f outdir/rgb16.wpg ] && [ -f outdir/bw1.wpg ] || fail "outputs missing in outdir: $(ls outdir)"
run 0 "$WPG" encode rgb16.png -o other.wpg
cmp -s other.wpg rgb16.wpg || fail "-o other.wpg differs from the default output"
no_temporaries .

pass_or_fail
