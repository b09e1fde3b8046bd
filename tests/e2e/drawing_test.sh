#!/usr/bin/env bash
# Drawings through wpg decode and wpg info: the 55 shared drawings to SVG (well-formed by
# xmllint, every element inside its page) and to PNG and PPM (not blank, showing the drawing's
# colors), the same bytes on every run, the placed bitmap alone with --bitmap, the render's size
# options and limits, and what wpg says of files it cannot draw.
source "$(dirname "$0")/lib.sh"
: "${WPG2_SAMPLES:=$project_root/../shared/samples/wpg2}"
drawings="$WPG2_SAMPLES/../drawings"
checker="$project_root/tests/e2e/drawing_check.py"
if [ ! -d "$drawings" ] || [ ! -d "$WPG2_SAMPLES/real" ]; then
  echo "skipped: no shared sample drawings beside the project ($drawings)"
  exit 77
fi
command -v xmllint > /dev/null || { echo "skipped: xmllint (libxml2-utils) is not installed"; exit 77; }

count=0
for wpg in "$drawings"/*.WPG "$WPG2_SAMPLES"/real/*.WPG; do
  name=$(basename "$wpg" .WPG)
  # MED6 places its photograph and nothing else: a raster file, on the modules' path; as SVG
  # it is a page of that bitmap (raster_svg below).
  if [ "$name" = BACKGNDS-MEDICAL-MED6 ]; then
    run 0 "$WPG" info --json "$wpg"
    expect_not_in out.txt '"kind"'
    continue
  fi
  run 0 "$WPG" decode "$wpg" -o "$name.svg"
  xmllint --noout "$name.svg" 2> xml.txt || fail "$name.svg is not well-formed: $(head -c 300 xml.txt)"
  run 0 "$WPG" decode "$wpg" -o "$name.ppm"
  python3 "$checker" "$name.svg" "$name.ppm" > check.txt || fail "$(cat check.txt)"
  count=$((count + 1))
done
[ "$count" -eq 54 ] || fail "$count shared drawings, expected 54 and MED6"

# Where libwpg's wpg2svg draws nothing, we draw: BUS's STOP sign is WPG 1 text, and BORD39P
# holds only WPG 1 records above 0x1B (its border).
grep -q '>STOP</text>' BORDERS-BUS.svg || fail "BORDERS-BUS.svg has no STOP text"
[ "$(grep -c '<path' BORDERS-BORD39P.svg)" -ge 8 ] || fail "BORDERS-BORD39P.svg lacks its border's paths"

# The same bytes on every run, on one thread or many.
shrike="$drawings/CLIPART-BIRDS-SHRIKE.WPG"
run 0 "$WPG" decode "$shrike" -o again.svg
cmp -s again.svg CLIPART-BIRDS-SHRIKE.svg || fail "a second SVG of the same file differs"
run 0 "$WPG" decode "$shrike" -o one.png --threads 1
run 0 "$WPG" decode "$shrike" -o many.png --threads 4
cmp -s one.png many.png || fail "the PNG differs with the threads"

# PNG: RGBA on a transparent page at 96 dpi by default; flattened on --background, it has the
# PPM's pixels (PPM is flattened on white).
run 0 "$WPG" decode "$shrike" -o shrike.png
"$HELPER" info shrike.png > info.txt 2>&1
run 0 "$WPG" info --json "$shrike"
expect_in out.txt '"kind": "drawing"'
width_in=$(sed -n 's/.*"width_inches": \([0-9.]*\).*/\1/p' out.txt)
expected_width=$(python3 -c "print(round($width_in * 96))")
python3 - shrike.png "$expected_width" <<'PY' || fail "shrike.png: $(cat png.txt)"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width, height, depth, color_type = struct.unpack(">IIBB", data[16:26])
if (depth, color_type) != (8, 6) or abs(width - int(sys.argv[2])) > 1:
    open("png.txt", "w").write(f"{width} x {height}, depth {depth}, color type {color_type}; expected RGBA {sys.argv[2]} wide")
    sys.exit(1)
PY
run 0 "$WPG" decode "$shrike" -o white.png --background white
run 0 "$WPG" decode "$shrike" -o white.ppm
same_pixels white.png white.ppm
# The RGBA's straight samples, flattened on white by ImageMagick, are the PPM's within rounding.
if command -v convert > /dev/null; then
  convert shrike.png -background white -alpha remove -alpha off -depth 8 flattened.ppm
  python3 - flattened.ppm white.ppm <<'PY' || fail "shrike.png flattened on white is not the PPM: $(cat diff.txt)"
import sys
a, b = (open(path, "rb").read() for path in sys.argv[1:3])
worst = max(abs(x - y) for x, y in zip(a[15:], b[15:])) if len(a) == len(b) else 999  # headers alike
open("diff.txt", "w").write(f"{len(a)} and {len(b)} bytes, the samples up to {worst} apart")
sys.exit(worst > 2)
PY
fi
run 0 "$WPG" decode "$shrike" -o red.ppm --background '#f00' --width 50
head -c 20 red.ppm | head -2 | tail -1 | grep -q '^50 ' || fail "--width 50 gave $(head -2 red.ppm | tail -1)"
run 0 "$WPG" decode "$shrike" -o both.ppm --width 40 --height 10
[ "$(head -2 both.ppm | tail -1)" = "40 10" ] || fail "--width 40 --height 10 gave $(head -2 both.ppm | tail -1)"
run 0 "$WPG" decode "$shrike" --format svg -o -
cmp -s out.txt CLIPART-BIRDS-SHRIKE.svg || fail "the SVG on standard output differs from the file's"

# The render's size is bounded by the pixel limit; cairo's 32767 a side; sizes and colors the
# options do not take.
run 1 "$WPG" decode "$shrike" -o big.png --dpi 1000 --max-pixels 1000000
expect_in err.txt "wpg: $shrike: "
expect_in err.txt "more than the limit of 1000000; --max-pixels N raises it"
[ ! -e big.png ] || fail "a refused render left big.png"
run 1 "$WPG" decode "$shrike" -o big.png --dpi 9600 --max-pixels 0
expect_in err.txt "more than 32767 pixels a side"
run 2 "$WPG" decode "$shrike" --dpi 0
expect_in err.txt "--dpi needs a resolution from 1 to 9600"
run 2 "$WPG" decode "$shrike" --background nocolor
expect_in err.txt "--background takes"
run 1 "$WPG" decode "$shrike" -o gray.pgm
expect_in err.txt "wpg: $shrike: a drawing renders in color: wpg writes it as SVG, PNG, PPM, PDF, PS or EPS"
# A raster file as SVG: a page of its bitmap alone, holding the very PNG that wpg decode writes
# of it: WPG 1 bitmaps (at 75 and 300 dpi) at their size at their resolution, MED6's WPG 2
# photograph over the 8.89 x 6.67 inches its file places it on; and a file whose header names
# no graphics file (the drawing reader refuses it, the module reads it) alike.
cp "$SAMPLES/poster4.wpg" not_graphics.wpg && printf '\x00' | dd of=not_graphics.wpg bs=1 seek=9 conv=notrunc 2> /dev/null
for raster in "$SAMPLES/poster4.wpg" "$SAMPLES/lineart1.wpg" "$WPG2_SAMPLES/real/BACKGNDS-MEDICAL-MED6.WPG" not_graphics.wpg; do
  run 0 "$WPG" decode "$raster" -o raster.svg
  run 0 "$WPG" decode "$raster" -o raster.png
  echo "$raster" > raster.svg.name
  xmllint --noout raster.svg 2> xml.txt || fail "$raster as SVG is not well-formed: $(head -c 300 xml.txt)"
  python3 - raster.svg raster.png <<'PY' || fail "$raster as SVG: $(cat check.txt)"
import base64, re, struct, sys
svg = open(sys.argv[1]).read()
png = open(sys.argv[2], "rb").read()
images = re.findall(r'<image x="0" y="0" width="([0-9.]+)" height="([0-9.]+)"[^>]*base64,([^"]*)"', svg)
page = re.search(r'width="([0-9.]+)in" height="([0-9.]+)in" viewBox="0 0 ([0-9.]+) ([0-9.]+)"', svg)
assert len(images) == 1 and page, "one image on its page"
assert base64.b64decode(images[0][2]) == png, "the embedded PNG is not decode's"
assert images[0][:2] == page.groups()[2:], "the image does not fill the page"
if "MED6" in open(sys.argv[1] + ".name").read():
    assert page.group(1, 2) == ("8.8926", "6.6695"), page.group(1, 2)
    sys.exit(0)
width, height = struct.unpack(">II", png[16:24])
dpi = struct.unpack(">I", png[png.index(b"pHYs") + 4:][:4])[0] * 0.0254 if b"pHYs" in png else 96
assert abs(float(page.group(1)) - width / round(dpi)) < 0.001, (page.group(1), width, dpi)
assert abs(float(page.group(2)) - height / round(dpi)) < 0.001, (page.group(2), height, dpi)
PY
done
# --bitmap picks the bitmap as a raster: SVG is for the page.
run 1 "$WPG" decode --bitmap "$SAMPLES/poster4.wpg" -o poster.svg
expect_in err.txt "wpg: $SAMPLES/poster4.wpg: a raster image: wpg writes SVG for drawings only"

# --bitmap: the placed bitmap alone through the modules, as before, at GraphicsMagick's size
# (the NAME.png beside each); the bitmap the SVG embeds, decoded through the modules from the
# records the page's bitmap needs, has its pixels. Where the module cannot decode the bitmap,
# --bitmap says why in one line and the page leaves it out with a warning.
for wpg in "$WPG2_SAMPLES"/real/*.WPG; do
  name=$(basename "$wpg" .WPG)
  "$WPG" decode --bitmap "$wpg" -o "$name.bitmap.png" > out.txt 2> err.txt
  if [ -s "$name.bitmap.png" ]; then
    python3 - "$name.bitmap.png" "$WPG2_SAMPLES/real/$name.png" <<'PY' || fail "$name: --bitmap is not GraphicsMagick's size"
import sys
size = lambda path: open(path, "rb").read()[16:24]
sys.exit(size(sys.argv[1]) != size(sys.argv[2]))
PY
    [ "$name" = BACKGNDS-MEDICAL-MED6 ] && continue
    python3 - "$name.svg" embedded.png <<'PY' || fail "$name.svg embeds no bitmap"
import base64, re, sys
found = re.search(r'href="data:image/png;base64,([^"]*)"', open(sys.argv[1]).read())
found and open(sys.argv[2], "wb").write(base64.b64decode(found.group(1)))
sys.exit(not found)
PY
    same_pixels embedded.png "$name.bitmap.png"
  else
    [ "$(wc -l < err.txt)" -eq 1 ] && grep -q "^wpg: $wpg: " err.txt || fail "--bitmap $name: $(cat err.txt)"
    [ "$name" = BACKGNDS-MEDICAL-MED6 ] || ! grep -q 'data:image/png' "$name.svg" ||
      fail "$name.svg embeds a bitmap --bitmap cannot decode"
  fi
done

# Raster files stay as they were: bitmaps alone are no drawing, in decode and in info.
run 0 "$WPG" info "$SAMPLES/poster4.wpg" "$WPG2_SAMPLES/im_input.wpg"
expect_not_in out.txt "KIND"
run 0 "$WPG" info "$SAMPLES/poster4.wpg" "$shrike"
expect_in out.txt "KIND"
expect_in out.txt "raster"
grep -F "$shrike" out.txt | grep -q " drawing .* 2 .* in " || fail "the table's drawing row: $(grep -F "$shrike" out.txt)"

# A drawing cut short converts what came before the cut, with one warning line naming the file.
head -c 3000 "$shrike" > cut.wpg
run 0 "$WPG" decode cut.wpg -o cut.svg
xmllint --noout cut.svg 2> xml.txt || fail "cut.svg is not well-formed: $(cat xml.txt)"
[ -s err.txt ] && ! grep -qv "^wpg: cut.wpg: warning: " err.txt || fail "the cut file's lines: $(cat err.txt)"

pass_or_fail
