#!/usr/bin/env bash
# The WPG loader against gdk-pixbuf itself: the build's loaders cache (GDK_PIXBUF_MODULE_FILE)
# and MIME database (XDG_DATA_DIRS), the C test over the samples and generated files with
# `wpg decode` as the reference, damaged files, saves with `wpg encode` as the reference, and
# gdk-pixbuf-thumbnailer.
#   pixbuf_test.sh BUILD SOURCE     WPG_RUN_UNDER="valgrind ..." runs the C test under it
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
bin="$build/bin"
for need in "$bin/pixbuf_load_test" "$bin/libpixbufloader-wpg.so" "$build/gdk-pixbuf/loaders.cache"; do
  [ -e "$need" ] || { echo "missing $need"; exit 1; }
done
if [ ! -x "$bin/wpg" ] || [ ! -e "$build/gdk-pixbuf/share/mime/mime.cache" ]; then
  echo "skipped: needs the wpg tool and update-mime-database (shared-mime-info)"
  exit 77
fi
export GDK_PIXBUF_MODULE_FILE="$build/gdk-pixbuf/loaders.cache"
export XDG_DATA_DIRS="$build/gdk-pixbuf/share:/usr/share"
export WPG_MODULE="$bin/libwpgfilter.so" WPG2_MODULE="$bin/libwpg2filter.so"
export G_SLICE=always-malloc G_DEBUG=gc-friendly  # plain mallocs, for memcheck
read -r -a under <<< "${WPG_RUN_UNDER:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$source/tests/support/wpg_files.py" "$work"
cp "$source"/samples/*.wpg "$work/"
run() { "${under[@]}" "$bin/pixbuf_load_test" "$@"; }

run format "$work/gradient8.wpg"
for file in "$work"/*.wpg; do
  case "$(basename "$file")" in bad-*) continue ;; esac
  "$bin/wpg" decode "$file" -o "$file.ppm" 2>/dev/null
  run good "$file" "$file.ppm" 4096 | tee "$work/bands.txt"
  # Rasters stream in the same bands as when the loader took every file for one (WPG_PIXBUF_BITMAP).
  if [ -z "${WPG_RUN_UNDER:-}" ]; then
    WPG_PIXBUF_BITMAP=1 run good "$file" "$file.ppm" 4096 | cmp - "$work/bands.txt"
  fi
done
run good "$work/noise8.wpg" "$work/noise8.wpg.ppm" 65536
run bad "$work/bad-truncated.wpg" "truncated row data: the file ends before its last row (result -9)"
run bad "$work/bad-overrun.wpg" "damaged row data: a row runs past its width (result 0)"
# No bitmap and the drawing reader refuses: its reason, as wpg and Qt say it.
run bad "$work/bad-version.wpg" "no Start record where the header says the records begin"
run bad "$work/bad-depth2.wpg" "unsupported depth: the file has 2 bits per pixel"

# The pixel limit, before any pixel memory: a few hundred bytes that declare 65535 x 65535 are
# refused, and WPG_MAX_PIXELS sets another limit (digits only; anything else keeps the default).
/usr/bin/python3 "$source/hosts/gdk-pixbuf/tests/large_files.py" "$work/large"
large="$work/large"
for depth in 1 8; do
  run bad "$large/bomb$depth.wpg" "WPG: 65535 x 65535 is 4294836225 pixels, more than the limit of 268435456; WPG_MAX_PIXELS=N raises it (0: up to 65535 x 65535)"
done
run bad "$large/over20000.wpg" "20000 x 20000 is 400000000 pixels, more than the limit of 268435456"
WPG_MAX_PIXELS=362 run bad "$work/white-first1.wpg" "33 x 11 is 363 pixels, more than the limit of 362; WPG_MAX_PIXELS=N"
WPG_MAX_PIXELS=363 run good "$work/white-first1.wpg" "$work/white-first1.wpg.ppm" 4096
WPG_MAX_PIXELS=many run bad "$large/bomb1.wpg" "more than the limit of 268435456"
# A WordPerfect document bears the same signature and stock MIME type: refused, never misread.
run bad "$large/letter.wpd" "WPG: not a WPG file with a raster bitmap that any WPG module reads"

# Sizes asked for: a reduction is scaled as rows arrive, the mean of the area each pixel
# covers, which uniform blocks give exactly and gdk-pixbuf's own box filter to within its
# rounding; the file's own size keeps the pixels, and an enlargement is gdk-pixbuf's to make.
"$bin/wpg" decode "$large/blocks8.wpg" -o "$large/blocks8.wpg.ppm" 2>/dev/null
scaled() { run scaled "$1" "$1.ppm" "${@:2}"; }
scaled "$large/blocks8.wpg" 10 6 nearest:0   # 40 x 18: one pixel a block of 4 x 3
scaled "$large/blocks8.wpg" 5 3 tiles:1      # four blocks a pixel
scaled "$large/blocks8.wpg" 7 5 tiles:3      # pixels across blocks' edges
scaled "$large/blocks8.wpg" 40 1 tiles:1
scaled "$large/blocks8.wpg" 1 1 tiles:0
for size in "120 90" "128 96" "600 450" "17 13" "1 900" "1200 1"; do
  scaled "$work/noise8.wpg" $size tiles:2
done
scaled "$work/white-first1.wpg" 33 11 nearest:0
scaled "$work/white-first1.wpg" 11 5 tiles:2      # 300 dpi in the file, none in the reduction
scaled "$work/white-first1.wpg" 66 22 none

# WPG 2 rasters through the second module: the third-party samples, by path.
wpg2="$source/../shared/samples/wpg2"
if [ -d "$wpg2" ]; then
  for file in "$wpg2"/*.wpg; do
    ppm="$work/$(basename "$file").ppm"
    "$bin/wpg" decode "$file" -o "$ppm" 2>/dev/null
    run good "$file" "$ppm" 7
    run scaled "$file" "$ppm" 16 16 tiles:2
  done
else
  echo "WPG 2 samples: skipped (no ../shared beside the source)"
fi
# A 24-bit screenshot, which the modules do not read: GraphicsMagick's pixels, given whole or in
# pieces, and with WPG_PIXBUF_BITMAP=1 too.
screenshot="$source/../shared/samples/producers/screenshot_24bit.wpg"
if [ -f "$screenshot" ] && command -v gm > /dev/null; then
  gm convert "$screenshot" "$work/screenshot.gm.ppm"
  run good "$screenshot" "$work/screenshot.gm.ppm" 4096
  WPG_PIXBUF_BITMAP=1 run good "$screenshot" "$work/screenshot.gm.ppm" 100000
else
  echo "24-bit screenshot: skipped (no ../shared/samples/producers or no gm)"
fi

# Saves: the same bytes as `wpg encode` of a PNG with the same pixels and dpi.
saved() {  # saved IN [KEY=VALUE...]: save IN, encode its PNG twin, compare
  local in="$1" depth=()
  shift
  for option in "$@"; do
    case "$option" in depth=*) depth=(--depth "${option#depth=}") ;; esac
  done
  run save "$in" "$work/saved.wpg" "$work/saved.png" "$@"
  "$bin/wpg" encode "${depth[@]}" "$work/saved.png" -o "$work/encoded.wpg" 2>/dev/null
  cmp "$work/saved.wpg" "$work/encoded.wpg"
}
run make translucent "$work/translucent.png"
run make colors289 "$work/colors289.png"
for file in "$work"/*.wpg; do
  case "$(basename "$file")" in bad-*|saved.wpg|encoded.wpg) continue ;; esac
  saved "$file"
done
saved "$work/translucent.png" x-dpi=200
saved "$work/lineart1.wpg" depth=4
saved "$work/white-first1.wpg" depth=8 y-dpi=72
run save-fails "$work/colors289.png" "has 289 colors; depth 8 holds at most 256"
run save-fails "$work/poster4.wpg" "a 1-bit WPG file holds only black and white" depth=1
run save-fails "$work/gradient8.wpg" "has 256 colors; depth 4 holds at most 16" depth=4
run save-fails "$work/gradient8.wpg" "depth must be 1, 4 or 8, not '2'" depth=2
run save-fails "$work/gradient8.wpg" "x-dpi must be a whole number from 1 to 65535, not '0'" x-dpi=0
run save-fails "$work/gradient8.wpg" "y-dpi must be a whole number from 1 to 65535, not '65536'" y-dpi=65536

if [ -z "${WPG_RUN_UNDER:-}" ]; then
  gdk-pixbuf-thumbnailer -s 64 "$work/gradient8.wpg" "$work/thumbnail.png"
  /usr/bin/python3 - "$work/thumbnail.png" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height = struct.unpack(">II", data[16:24])
assert max(width, height) == 64, (width, height)
print(f"gdk-pixbuf-thumbnailer: a {width} x {height} PNG thumbnail")
PY
  # Thumbnails of large files, made from rows as they arrive (peak memory: see the README);
  # one past the limit only when WPG_MAX_PIXELS raises it.
  gdk-pixbuf-thumbnailer -s 128 "$large/big16384.wpg" "$work/big.png"
  if gdk-pixbuf-thumbnailer -s 128 "$large/over20000.wpg" "$work/over.png" 2> "$work/over.txt"; then
    echo "the thumbnailer took a file past the pixel limit"; exit 1
  fi
  grep -q "more than the limit of 268435456" "$work/over.txt"
  WPG_MAX_PIXELS=400000000 gdk-pixbuf-thumbnailer -s 128 "$large/over20000.wpg" "$work/over.png"
  echo "gdk-pixbuf-thumbnailer: 16384 x 16384 and 20000 x 20000 (WPG_MAX_PIXELS) thumbnails"
fi
