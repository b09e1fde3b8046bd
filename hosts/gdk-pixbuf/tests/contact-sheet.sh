#!/usr/bin/env bash
# Contact sheets of the loader's thumbnails: gdk-pixbuf-thumbnailer at SIZE (default 128) over
# each file through the build's loaders cache, tiled by ImageMagick's montage on gray, each
# tile labelled with its file's name, a batch of files a sheet, for looking at by eye.
# Usage: hosts/gdk-pixbuf/tests/contact-sheet.sh OUT_DIR [FILE.wpg ...] (default: the shared
# drawings). BUILD=... names the build (default build), SIZE=... the thumbnail's side.
set -euo pipefail
cd "$(dirname "$0")/../../.."
out="${1:?usage: hosts/gdk-pixbuf/tests/contact-sheet.sh OUT_DIR [FILE.wpg ...]}"
shift
build="$(cd "${BUILD:-build}" && pwd)"
size="${SIZE:-128}"
files=("$@")
[ "${#files[@]}" -gt 0 ] || files=(../shared/samples/drawings/*.WPG ../shared/samples/wpg2/real/*.WPG)
for tool in gdk-pixbuf-thumbnailer montage convert; do
  command -v "$tool" > /dev/null || { echo "contact-sheet: $tool is not installed" >&2; exit 2; }
done
export GDK_PIXBUF_MODULE_FILE="$build/gdk-pixbuf/loaders.cache"
export WPG_MODULE="$build/bin/libwpgfilter.so" WPG2_MODULE="$build/bin/libwpg2filter.so"
batch=24     # files per sheet
mkdir -p "$out/thumbnails"
tiles=()
for file in "${files[@]}"; do
  tile="$out/thumbnails/$(basename "$file" .WPG).png"
  # A file the loader refuses is a pink tile.
  gdk-pixbuf-thumbnailer -s "$size" "$file" "$tile" 2> /dev/null || convert -size "${size}x40" xc:pink "$tile"
  tiles+=("$tile")
done
sheet=0
for ((i = 0; i < ${#tiles[@]}; i += batch)); do
  montage -font DejaVu-Sans -pointsize 9 -label '%t' "${tiles[@]:i:batch}" -tile 6x \
    -geometry "${size}x${size}+4+4" -background '#bbbbbb' "$out/sheet-$sheet.png" 2> /dev/null ||
    montage "${tiles[@]:i:batch}" -tile 6x -geometry "${size}x${size}+4+4" -background '#bbbbbb' \
      "$out/sheet-$sheet.png"
  echo "$out/sheet-$sheet.png"
  sheet=$((sheet + 1))
done
