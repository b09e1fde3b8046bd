#!/usr/bin/env bash
# cmake --install into a DESTDIR scratch folder, then a host built against that copy with nothing
# but pkg-config wpgfilter, as C99 and as C++, loading the installed module; the installed headers
# alone compile as C99 and C++ (and as 32-bit C where a mingw cross compiler is there); the
# gdk-pixbuf loader's files land under the prefix too; a C program built with pkg-config wpgdraw
# alone reads a drawing through the installed drawing library.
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
            lib/libwpgdraw.so lib/pkgconfig/wpgdraw.pc include/wpgdraw/wpgdraw.h \
            include/wpgfilter/host_records.h include/wpgfilter/exports.h \
            include/wpgfilter/memory_files.h include/wpgfilter/host_bitmap.h include/wpgfilter/row_copy.h; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
# Only the installed ABI: the modules' internals stay in the tree.
extra=$(cd "$prefix/include" && find . -type f | sed 's|^\./||' | sort | grep -vxF -f <(cd "$source/include" && find . -type f | sed 's|^\./||') || true)
[ -z "$extra" ] || { echo "installed headers beyond include/wpgfilter: $extra"; exit 1; }
if [ -e "$build/bin/libpixbufloader-wpg.so" ]; then
  find "$prefix/lib" -name libpixbufloader-wpg.so | grep -q gdk-pixbuf-2.0 || { echo "no loader under the prefix"; exit 1; }
  [ -e "$prefix/share/thumbnailers/wpg.thumbnailer" ] && [ -e "$prefix/share/mime/packages/image-x-wpg.xml" ] \
    || { echo "no thumbnailer or MIME entry"; exit 1; }
fi
# The .pc file names the install prefix, not the staging folder: as installed, its rpath is
# /opt/wpg/lib. The hosts below are built against the staged copy by redefining the prefix.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
grep -qx 'prefix=/opt/wpg' "$prefix/lib/pkgconfig/wpgfilter.pc" || { echo "the .pc file's prefix is not /opt/wpg"; exit 1; }
rpath=$(pkg-config --libs wpgfilter | grep -o -- '-Wl,-rpath,[^ ]*')
[ "$rpath" = "-Wl,-rpath,/opt/wpg/lib" ] || { echo "rpath not the installed lib/: $rpath"; exit 1; }
staged=(--define-variable=prefix="$prefix")
module="$(pkg-config "${staged[@]}" --variable=module wpgfilter)"
# Each installed header on its own, strict, in both languages.
for header in "$prefix"/include/wpgfilter/*.h "$prefix"/include/wpgdraw/*.h; do
  name="$(basename "$(dirname "$header")")/$(basename "$header")"
  printf '#include "%s"\nint header_check;\n' "$name" | cc -std=c99 -pedantic -Wall -Wextra -Werror -fsyntax-only -x c - $(pkg-config "${staged[@]}" --cflags wpgfilter)
  printf '#include "%s"\nint header_check;\n' "$name" | c++ -std=c++17 -pedantic -Wall -Wextra -Werror -fsyntax-only -x c++ - $(pkg-config "${staged[@]}" --cflags wpgfilter)
  if command -v i686-w64-mingw32-gcc > /dev/null; then
    printf '#include "%s"\nint header_check;\n' "$name" | i686-w64-mingw32-gcc -std=c99 -pedantic -Wall -Werror -fsyntax-only -x c - -I"$prefix/include"
  fi
done
# shellcheck disable=SC2046
cc -std=c99 -pedantic -Wall -Wextra -Werror -D_POSIX_C_SOURCE=200809L -o "$scratch/installed_host_c" \
   "$source/tests/install/installed_host.c" $(pkg-config "${staged[@]}" --cflags --libs wpgfilter) -ldl
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -x c++ -o "$scratch/installed_host_cxx" "$source/tests/install/installed_host.c" \
    -x none $(pkg-config "${staged[@]}" --cflags --libs wpgfilter) -ldl
for host in installed_host_c installed_host_cxx; do
  "$scratch/$host" "$module" "$source/samples/poster4.wpg" | tee "$scratch/out.txt"
  grep -qx "256 x 128, 4 bits, 16 colors; load 1, 128 rows" "$scratch/out.txt"
done
# The drawing library: only its C API exported, and a C99 program against the staged copy
# (the modules beside it in lib/ decode the placed bitmaps).
exported=$(nm -D --defined-only "$prefix/lib/libwpgdraw.so" | awk '{print $3}' | grep -v '^wpgdraw_' || true)
[ -z "$exported" ] || { echo "libwpgdraw.so exports more than its API: $exported"; exit 1; }
# shellcheck disable=SC2046
cc -std=c99 -pedantic -Wall -Wextra -Werror -o "$scratch/installed_drawing" "$source/tests/install/installed_drawing.c" \
   $(pkg-config "${staged[@]}" --cflags --libs wpgdraw)
LD_LIBRARY_PATH="$prefix/lib" WPG_MODULE= WPG2_MODULE= "$scratch/installed_drawing" "$source/fuzz/corpus/drawing/CLIPART-AWARDS-MEDAL08" \
  | tee "$scratch/drawing.txt"
grep -q "^WPG 2, 10.00 x 2.73 in, .* objects; .* at 32 dpi, drawn$" "$scratch/drawing.txt" || { echo "the installed drawing library did not draw"; exit 1; }
