#!/bin/bash
# A real KDE program through the Qt 5 plug-in, uninstalled (QT_PLUGIN_PATH, the build's MIME
# database): Gwenview (Qt 5) under Xvfb opens a WPG drawing and a WPG 1 raster, and the screen is
# taken until its view holds the picture (many colors, where a failure shows a plain page and its
# message box, about 260; a raster's view holds every color `wpg decode` gives it); then it
# browses them, and KIO's thumbnail worker (kio-extras, Dolphin's) must make their thumbnails.
# About 4 seconds in all.
# CTest runs it as qt5_gwenview; by hand (gwenview, xvfb and imagemagick installed):
#   bash hosts/qt/tests/gwenview_test.sh [BUILD_DIR] [SCREENSHOT_FOLDER]
# 77 when a program it needs is missing. The screenshots are kept in SCREENSHOT_FOLDER.
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shots=${2:-$build/gwenview-screenshots}
for program in gwenview Xvfb import convert identify; do
  command -v "$program" > /dev/null || { echo "SKIPPED: no $program (apt-get install gwenview xvfb imagemagick)"; exit 77; }
done
[ -f "$build/qt5-plugins/imageformats/libqwpg.so" ] || { echo "FAIL: no Qt 5 plug-in in $build/qt5-plugins"; exit 1; }
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/wpg-gwenview.XXXXXX")
chmod 700 "$work"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
viewer=
cleanup() {
  [ -n "$viewer" ] && kill "$viewer" 2> /dev/null
  kill "$xvfb" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")

failures=0
# outcome PASSED OK_TEXT FAIL_TEXT: stops the viewer, then says how the check went.
outcome() {
  kill "$viewer" 2> /dev/null
  wait "$viewer" 2> /dev/null
  viewer=
  if [ "$1" = yes ]; then echo "ok: $2"; else echo "FAIL: $3"; failures=$((failures + 1)); fi
}
colors_of() { convert "$@" -unique-colors txt: | sed -n 's/.*\(#[0-9A-F]\{6\}\).*/\1/p' | sort -u; }
# shows NAME FILE MIN_COLORS [PNG]: Gwenview shows FILE, its view of at least MIN_COLORS colors and
# every color of PNG (a raster shown at its size keeps its colors exact).
shows() {
  local name=$1 file=$2 least=$3 reference=${4:-} colors=0 lacking=
  cp "$file" "$work/$name.wpg"
  DISPLAY=$display HOME=$work XDG_RUNTIME_DIR=$work QT_PLUGIN_PATH="$build/qt5-plugins" \
    XDG_DATA_DIRS="$build/gdk-pixbuf/share:/usr/share" gwenview "$work/$name.wpg" > "$work/$name.log" 2>&1 &
  viewer=$!
  for _ in $(seq 40); do
    sleep 1
    DISPLAY=$display import -window root "$shots/$name.png" 2> /dev/null || continue
    colors=$(convert "$shots/$name.png" -crop 640x400+0+40 +repage -format %k info:)
    if [ -n "$reference" ]; then
      lacking=$(comm -23 <(colors_of "$reference") <(colors_of "$shots/$name.png" -crop 640x400+0+40 +repage) | wc -l)
      [ "$lacking" -eq 0 ] || colors=0
    fi
    [ "$colors" -ge "$least" ] && break
  done
  outcome "$([ "$colors" -ge "$least" ] && echo yes)" "Gwenview shows $name ($colors colors in its view): $shots/$name.png" \
    "Gwenview does not show $name ($colors colors in its view): $shots/$name.png; $(grep -m 3 WPG "$work/$name.log")"
}
drawing=$root/../shared/samples/drawings/BORDERS-BUS.WPG
if [ -f "$drawing" ]; then
  shows drawing "$drawing" 1500  # a failure shows about 260
else
  echo "SKIPPED: the drawing ($drawing)"
fi
"$build/bin/wpg" decode "$root/samples/poster4.wpg" -o "$work/poster4.png" > /dev/null
shows raster "$root/samples/poster4.wpg" 16 "$work/poster4.png"
# Browsing a folder, Gwenview asks KIO for thumbnails, as Dolphin does: kio-extras' thumbnail
# worker reads the files through the plug-in and writes them into the freedesktop cache.
if ls /usr/lib/*/qt5/plugins/kf5/thumbcreator/imagethumbnail.so > /dev/null 2>&1; then
  mkdir "$work/files"
  cp "$root/samples/poster4.wpg" "$work/files/"
  [ -f "$drawing" ] && cp "$drawing" "$work/files/bus.wpg"
  wanted=$(ls "$work/files" | wc -l)
  DISPLAY=$display HOME=$work XDG_RUNTIME_DIR=$work QT_PLUGIN_PATH="$build/qt5-plugins" \
    XDG_DATA_DIRS="$build/gdk-pixbuf/share:/usr/share" gwenview "$work/files/" > "$work/browse.log" 2>&1 &
  viewer=$!
  made=0
  for _ in $(seq 40); do
    sleep 1
    made=$(for thumbnail in "$work"/.cache/thumbnails/normal/*.png; do
             [ -f "$thumbnail" ] && identify -format '%[Thumb::URI]\n' "$thumbnail"
           done | grep -c "^file://$work/files/")
    [ "$made" -ge "$wanted" ] && break
  done
  DISPLAY=$display import -window root "$shots/thumbnails.png" 2> /dev/null
  outcome "$([ "$made" -ge "$wanted" ] && echo yes)" "KIO made $made thumbnails: $shots/thumbnails.png" \
    "KIO made $made of $wanted thumbnails: $shots/thumbnails.png"
else
  echo "SKIPPED: KIO thumbnails (no kio-extras)"
fi
[ "$failures" -eq 0 ] && echo "all checks passed" || { echo "$failures checks failed"; exit 1; }
