#!/usr/bin/env bash
# The real WPG 2 files of ../shared/samples/wpg2/real through wpg decode --bitmap (they are
# drawings that place a bitmap; their pages are drawing_test.sh's), to PNG and to PPM, one by one
# and all at once: every pixel as in NAME.png beside each (GraphicsMagick's decode).
# Skipped (77) when the shared samples are not beside the project.
source "$(dirname "$0")/lib.sh"
: "${WPG2_SAMPLES:=$project_root/../shared/samples/wpg2}"
real="$WPG2_SAMPLES/real"
if [ ! -d "$real" ]; then
  echo "skipped: no $real"
  exit 77
fi
count=0
mkdir batch
for wpg in "$real"/*.WPG; do
  name=$(basename "$wpg" .WPG)
  [ -f "$real/$name.png" ] || { fail "$name: no $name.png beside it"; continue; }
  run 0 "$WPG" decode --bitmap "$wpg" -o "$name.png"
  same_pixels "$name.png" "$real/$name.png"
  run 0 "$WPG" decode --bitmap "$wpg" -o "$name.ppm"
  same_pixels "$name.ppm" "$real/$name.png"
  count=$((count + 1))
done
[ "$count" -ge 13 ] || fail "only $count real files in $real"
run 0 "$WPG" decode --bitmap -j 4 -o batch "$real"/*.WPG
for wpg in "$real"/*.WPG; do
  name=$(basename "$wpg" .WPG)
  same_pixels "batch/$name.png" "$real/$name.png"
done
echo "$count real files decoded as GraphicsMagick decodes them"
pass_or_fail
