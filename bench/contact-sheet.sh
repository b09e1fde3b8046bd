#!/usr/bin/env bash
# Contact sheets of drawings: for each file, our render beside libwpg's (Debian's wpg2svg, a
# black box), both SVGs rendered by the same librsvg (rsvg-convert) on white at the same width,
# in montages of a batch of files each (ImageMagick's montage), for looking at by eye.
# Usage: bench/contact-sheet.sh OUT_DIR [FILE.wpg ...] (default: the 55 shared drawings)
# Needs a built wpg (WPG=..., default build/bin/wpg), wpg2svg, rsvg-convert and montage.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:?usage: bench/contact-sheet.sh OUT_DIR [FILE.wpg ...]}"
shift
wpg="${WPG:-build/bin/wpg}"
files=("$@")
[ "${#files[@]}" -gt 0 ] || files=(../shared/samples/drawings/*.WPG ../shared/samples/wpg2/real/*.WPG)
for tool in wpg2svg rsvg-convert montage; do
  command -v "$tool" > /dev/null || { echo "contact-sheet: $tool is not installed" >&2; exit 2; }
done
width=360    # pixels per picture
batch=8      # files per sheet
mkdir -p "$out/pictures"
tiles=()
for wpg_file in "${files[@]}"; do
  name=$(basename "$wpg_file" .WPG)
  ours="$out/pictures/$name.ours.png" theirs="$out/pictures/$name.libwpg.png"
  if "$wpg" decode "$wpg_file" -o "$out/pictures/$name.svg" 2> /dev/null; then
    rsvg-convert -b white -w "$width" "$out/pictures/$name.svg" -o "$ours" 2> /dev/null || convert -size ${width}x40 xc:pink "$ours"
  elif "$wpg" decode "$wpg_file" -o "$ours" 2> /dev/null; then
    convert "$ours" -resize "${width}x" "$ours"   # a raster file: the modules' bitmap
  else
    convert -size ${width}x40 xc:pink "$ours"   # refused: pink
  fi
  if wpg2svg "$wpg_file" > "$out/pictures/$name.libwpg.svg" 2> /dev/null &&
     rsvg-convert -b white -w "$width" "$out/pictures/$name.libwpg.svg" -o "$theirs" 2> /dev/null; then :
  else
    convert -size ${width}x40 xc:pink "$theirs"
  fi
  tiles+=("$ours" "$theirs")
done
# Two columns: ours on the left, libwpg's on the right, a file per row.
sheet=0
for ((i = 0; i < ${#tiles[@]}; i += 2 * batch)); do
  # Each tile labelled with its file's name (ours: .ours, libwpg's: .libwpg), where the font is.
  montage -font DejaVu-Sans -pointsize 11 -label '%t' "${tiles[@]:i:2*batch}" -tile 2x \
    -geometry "${width}x${width}+6+6" -background '#bbbbbb' "$out/sheet-$sheet.png" 2> /dev/null ||
    montage "${tiles[@]:i:2*batch}" -tile 2x -geometry "${width}x${width}+6+6" -background '#bbbbbb' \
      "$out/sheet-$sheet.png" 2> /dev/null
  echo "$out/sheet-$sheet.png: $(for t in "${tiles[@]:i:2*batch}"; do basename "$t"; done | sed -n 's/\.ours\.png$//p' | tr '\n' ' ')"
  sheet=$((sheet + 1))
done
