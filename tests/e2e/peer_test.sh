#!/usr/bin/env bash
# ImageMagick as a second reader: it decodes every WPG that wpg encode writes to the pixels of
# the source PNG, and wpg decode agrees with it on the bundled samples. Skipped without convert.
source "$(dirname "$0")/lib.sh"
command -v convert > /dev/null || { echo "convert not installed: skipped"; exit 77; }

# ImageMagick decodes to an RGB PNG; its warnings go to a log, not into the verdict.
peer() { convert "$1" -depth 8 "PNG24:$2" 2>> peer-warnings.txt || fail "convert could not read $1: $(tail -n 3 peer-warnings.txt)"; }

while read -r kind depths; do
  "$HELPER" make "$kind" 41 29 "$kind.png" 96 || fail "helper could not make $kind"
  for depth in auto $depths; do
    name="$kind-$depth"
    encode_at "$depth" "$kind.png" "$name.wpg"
    peer "$name.wpg" "$name-peer.png"
    same_pixels "$kind.png" "$name-peer.png"
  done
done <<'TABLE'
bw1 4 8
wb1 4
pal1 8
pal2
pal4 8
pal4few
pal8
pal8few 4
gray1
graybw
gray2
gray4
gray8few 8
gray8
gray16
rgbbw 8
rgb2
rgb16 8
rgb200
rgb256
rgba
grayalpha
palalpha
TABLE

for sample in "$SAMPLES"/*.wpg; do
  name=$(basename "$sample" .wpg)
  run 0 "$WPG" decode "$sample" -o "$name.png"
  peer "$sample" "$name-peer.png"
  same_pixels "$name.png" "$name-peer.png"
  # ImageMagick's own pixel count of differences agrees.
  differ=$(compare -metric AE "$name.png" "$sample" null: 2>&1 | head -n 1)
  [ "$differ" = 0 ] || fail "$name: compare -metric AE says '$differ'"
done

pass_or_fail
