#!/usr/bin/env bash
# The shared drawings through the loader (the build's loaders cache): each at 96 dpi from a
# plain load, at another size in pieces, and as a 128-pixel thumbnail made straight at that
# size, with the pixels of `wpg decode FILE --width W --height H` to PNG (the same library
# renders both, so exactly); then seeded mutants of a few, whole and in pieces.
#   drawing_test.sh BUILD SOURCE    WPG_RUN_UNDER="valgrind ..." runs the C test under it (fewer
#                                   files and mutants)
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
bin="$build/bin"
shared="$source/../shared/samples"
if [ ! -d "$shared/drawings" ] || [ ! -d "$shared/wpg2/real" ]; then
  echo "skipped: no ../shared/samples beside the source"
  exit 77
fi
export GDK_PIXBUF_MODULE_FILE="$build/gdk-pixbuf/loaders.cache"
export WPG_MODULE="$bin/libwpgfilter.so" WPG2_MODULE="$bin/libwpg2filter.so"
export G_SLICE=always-malloc G_DEBUG=gc-friendly
read -r -a under <<< "${WPG_RUN_UNDER:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() { "${under[@]}" "$bin/pixbuf_drawing_test" "$@"; }

files=("$shared"/drawings/*.WPG "$shared"/wpg2/real/*.WPG)
mutated=(8 40)   # files mutated, mutants each
if [ -n "${WPG_RUN_UNDER:-}" ]; then
  files=("${files[@]:0:3}" "${files[@]: -3}")
  mutated=(2 25)
fi
drawings=()
for file in "${files[@]}"; do
  # A picture of bitmaps alone stays the modules' (pixbuf_test.sh), not a drawing here.
  if ! "$bin/wpg" info --json "$file" 2> /dev/null | grep -q '"kind": "drawing"'; then continue; fi
  drawings+=("$file")
  read -r width height < <(run size "$file")
  "$bin/wpg" decode "$file" --width "$width" --height "$height" -o "$work/full.png" 2> /dev/null
  run same "$file" "$work/full.png" 0 0 0
  half=$(( (width + 1) / 2 )) third=$(( (height + 2) / 3 ))
  "$bin/wpg" decode "$file" --width "$half" --height "$third" -o "$work/part.png" 2> /dev/null
  run same "$file" "$work/part.png" "$half" "$third" 1000
  read -r tw th < <(awk -v w="$width" -v h="$height" 'BEGIN {
    if (w >= h) { a = 128; b = int(h * 128 / w + 0.5) } else { b = 128; a = int(w * 128 / h + 0.5) }
    print (a < 1 ? 1 : a), (b < 1 ? 1 : b) }')
  "$bin/wpg" decode "$file" --width "$tw" --height "$th" -o "$work/thumb.png" 2> /dev/null
  run thumb "$file" "$work/thumb.png" 128
done
[ "${#drawings[@]}" -gt 0 ] || { echo "no drawing among the shared files"; exit 1; }
echo "${#drawings[@]} drawings of ${#files[@]} files: the same pixels whole, in pieces and as thumbnails"

# Mutants render at most 4 million pixels, so a page made huge by a changed byte stays quick.
step=$(( ${#drawings[@]} / ${mutated[0]} )); [ "$step" -ge 1 ] || step=1
for ((i = 0; i < ${#drawings[@]} && i / step < ${mutated[0]}; i += step)); do
  WPG_MAX_PIXELS=4000000 run mutants "${drawings[i]}" "$i" "${mutated[1]}"
done
