#!/usr/bin/env bash
# The command line as getopt_long reads it (--opt=value, -ox.png, -j4, --), --background with
# every form of CSS colour, the help's first lines, and the bundled drawings as their generator
# writes them.
source "$(dirname "$0")/lib.sh"
tool="$project_root/tests/e2e/ppm_tool.py"
cp "$SAMPLES"/*.wpg "$SAMPLES"/drawings/*.wpg .

# Values after '=', joined to a short option, or as the next word; options after the files.
run 0 "$WPG" decode -oa.png poster4.wpg
run 0 "$WPG" decode --output=b.png poster4.wpg --max-pixels=100000
run 0 "$WPG" decode poster4.wpg -o c.png -j2 --jobs=3
cmp a.png b.png && cmp a.png c.png || fail "-oa.png, --output=b.png and -o c.png differ"
cp poster4.wpg ./-dash.wpg
run 0 "$WPG" decode -o dash.png -- -dash.wpg
"$HELPER" describe dash.png > d.txt; expect_in d.txt "256x128 depth 4"
run 1 "$WPG" decode --max-pixels=1000 poster4.wpg -o refused.png

# --background: the corner of the target, outside its rings, is the colour (PPM: over white).
while IFS='|' read -r colour rgb; do
  rm -f bg.ppm
  run 0 "$WPG" decode target.wpg --background="$colour" -o bg.ppm
  [ "$(python3 "$tool" pixel bg.ppm 0 0)" = "$rgb" ] || fail "--background '$colour': corner $(python3 "$tool" pixel bg.ppm 0 0), expected $rgb"
done <<'TABLE'
white|255 255 255
rebeccapurple|102 51 153
NavajoWhite|255 222 173
lightgoldenrodyellow|250 250 210
#f00|255 0 0
#00ff7f|0 255 127
#0000ff80|127 127 255
#0f08|119 255 119
rgb(10, 20, 30)|10 20 30
rgb(100%, 50%, 0%)|255 128 0
rgb(10 20 30 / 0)|255 255 255
rgba(0, 0, 0, 0.5)|127 127 127
rgba(300, -5, 20, 150%)|255 0 20
transparent|255 255 255
TABLE
for bad in nocolor '#12' '#ggg' 'rgb(1, 2)' 'rgb(1 2, 3)' 'rgba(1, 2, 3, 4' 'rgb(1, 2, 3) x'; do
  run 2 "$WPG" decode target.wpg --background "$bad" -o bg.png
  expect_in err.txt "--background takes a CSS colour"
done
# Opaque: an RGB PNG; see-through: RGBA.
run 0 "$WPG" decode target.wpg --background navy -o opaque.png
"$HELPER" describe opaque.png > d.txt; expect_in d.txt "type 2"
run 0 "$WPG" decode target.wpg --background 'rgba(0, 0, 128, 50%)' -o seethrough.png
"$HELPER" describe seethrough.png > d.txt; expect_in d.txt "type 6"

# What wpg is, in its first lines.
run 0 "$WPG" --help
expect_in out.txt "drawings and bitmaps alike, to SVG, PNG, PDF,"

# The bundled drawings are what their generator writes, and each is a drawing.
mkdir made && python3 "$project_root/scripts/make_sample_drawings.py" made
for drawing in house landscape target; do
  cmp -s "made/$drawing.wpg" "$SAMPLES/drawings/$drawing.wpg" || fail "samples/drawings/$drawing.wpg is not what scripts/make_sample_drawings.py writes"
  run 0 "$WPG" info --json "$SAMPLES/drawings/$drawing.wpg"
  expect_in out.txt '"kind": "drawing"'
done

pass_or_fail
