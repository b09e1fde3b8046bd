#!/usr/bin/env bash
# cmake --install into a scratch folder, then a host built against that copy with nothing but
# pkg-config wpgfilter, loading the installed module; the gdk-pixbuf loader's files land under
# the prefix too.
#   install_test.sh BUILD SOURCE
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
command -v pkg-config > /dev/null || { echo "skipped: no pkg-config"; exit 77; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# DESTDIR catches any file meant for a fixed place outside the prefix.
DESTDIR="$scratch/root" cmake --install "$build" --prefix /opt/wpg > "$scratch/install.log"
prefix="$scratch/root/opt/wpg"
if find "$scratch/root" -type f | grep -v "^$prefix/"; then
  echo "installed outside the prefix"; exit 1
fi
for file in lib/libwpgfilter.so lib/libimgkernel.so lib/pkgconfig/wpgfilter.pc \
            include/wpgfilter/wpgfilter/host_records.h include/wpgfilter/wpgfilter/exports.h \
            include/wpgfilter/wpgfilter/memory_files.h; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
if [ -e "$build/bin/libpixbufloader-wpg.so" ]; then
  find "$prefix/lib" -name libpixbufloader-wpg.so | grep -q gdk-pixbuf-2.0 || { echo "no loader under the prefix"; exit 1; }
  [ -e "$prefix/share/thumbnailers/wpg.thumbnailer" ] && [ -e "$prefix/share/mime/packages/image-x-wpg.xml" ] \
    || { echo "no thumbnailer or MIME entry"; exit 1; }
fi
# The .pc file finds its prefix from its own folder, so the copy may move.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(cd "$(pkg-config --variable=prefix wpgfilter)" && pwd)" = "$prefix" ]
module="$(pkg-config --variable=module wpgfilter)"
# shellcheck disable=SC2046
c++ -std=c++17 -o "$scratch/installed_host" "$source/tests/install/installed_host.cpp" \
    $(pkg-config --cflags --libs wpgfilter) -ldl
"$scratch/installed_host" "$module" "$source/samples/poster4.wpg" | tee "$scratch/out.txt"
grep -qx "256 x 128, 4 bits, 16 colors; load 1, 128 rows" "$scratch/out.txt"
