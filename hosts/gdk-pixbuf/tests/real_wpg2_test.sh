#!/usr/bin/env bash
# The real WPG 2 files of ../shared/samples/wpg2/real through gdk-pixbuf with the build's loaders
# cache: real_wpg2_test compares each with NAME.png beside it, the first placed bitmap that
# WPG_PIXBUF_BITMAP=1 asks for (the pages: drawing_test.sh). Skipped (77) without the shared
# samples.
#   real_wpg2_test.sh BUILD SOURCE     WPG_RUN_UNDER="valgrind ..." runs the C test under it
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
bin="$build/bin"
real="$source/../shared/samples/wpg2/real"
if [ ! -d "$real" ]; then
  echo "skipped: no $real"
  exit 77
fi
for need in "$bin/real_wpg2_test" "$bin/libpixbufloader-wpg.so" "$build/gdk-pixbuf/loaders.cache"; do
  [ -e "$need" ] || { echo "missing $need"; exit 1; }
done
export GDK_PIXBUF_MODULE_FILE="$build/gdk-pixbuf/loaders.cache"
export XDG_DATA_DIRS="$build/gdk-pixbuf/share:/usr/share"
export WPG_MODULE="$bin/libwpgfilter.so" WPG2_MODULE="$bin/libwpg2filter.so"
export WPG_PIXBUF_BITMAP=1
export G_SLICE=always-malloc G_DEBUG=gc-friendly  # plain mallocs, for memcheck
read -r -a under <<< "${WPG_RUN_UNDER:-}"
files=("$real"/*.WPG)
[ "${#files[@]}" -ge 13 ] || { echo "only ${#files[@]} real files in $real"; exit 1; }
"${under[@]}" "$bin/real_wpg2_test" "${files[@]}"
