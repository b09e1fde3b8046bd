#!/usr/bin/env bash
# An installed copy as a desktop meets it: `cmake --install` into a scratch prefix, gdk-pixbuf's
# loaders cache written by gdk-pixbuf-query-loaders over its own loaders and the installed one
# (what `--update-cache` writes in gdk-pixbuf's own folder), and then a fresh environment with
# GDK_PIXBUF_MODULE_FILE alone: no WPG_MODULE, no XDG_DATA_DIRS, the stock MIME database. The
# installed loader finds the modules in the install's lib/, gdk-pixbuf takes the file for the
# type shared-mime-info gives its bytes, the thumbnailer entry names the type a file manager
# gives a .wpg, and both make pictures.
#   installed.sh BUILD SOURCE
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
if [ ! -x "$build/bin/wpg" ] || ! command -v gdk-pixbuf-thumbnailer > /dev/null; then
  echo "skipped: needs the wpg tool and gdk-pixbuf-thumbnailer (libgdk-pixbuf2.0-bin)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
loader=$(find "$prefix" -name libpixbufloader-wpg.so)
[ -n "$loader" ] || { echo "no loader installed under $prefix"; exit 1; }
sh "$source/hosts/gdk-pixbuf/loaders_cache.sh" "$(pkg-config --variable gdk_pixbuf_query_loaders gdk-pixbuf-2.0)" \
  "$(pkg-config --variable gdk_pixbuf_moduledir gdk-pixbuf-2.0)" "$loader" "$work/loaders.cache"
cp "$source/samples/gradient8.wpg" "$work/"
"$build/bin/wpg" decode "$work/gradient8.wpg" -o "$work/gradient8.ppm" 2> /dev/null
fresh() { env -i HOME="$work" PATH=/usr/bin:/bin GDK_PIXBUF_MODULE_FILE="$work/loaders.cache" "$@"; }

fresh "$build/bin/pixbuf_load_test" good "$work/gradient8.wpg" "$work/gradient8.ppm" 4096
fresh gdk-pixbuf-thumbnailer -s 64 "$work/gradient8.wpg" "$work/thumbnail.png"
fresh /usr/bin/python3 - "$work/gradient8.wpg" "$prefix/share/thumbnailers/wpg.thumbnailer" "$work/thumbnail.png" <<'PY'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio
path, entry, thumbnail = sys.argv[1:]
data = open(path, "rb").read()
claimed = GdkPixbuf.Pixbuf.get_file_info(path)[0].get_mime_types()
by_bytes, _ = Gio.content_type_guess(None, data)
by_name, _ = Gio.content_type_guess(path, data)
listed = next(line for line in open(entry) if line.startswith("MimeType=")).strip()[9:].rstrip(";").split(";")
assert by_bytes in claimed, (by_bytes, claimed)
assert by_name in listed, (by_name, listed)
assert GdkPixbuf.Pixbuf.new_from_file(thumbnail).get_width() == 64
print(f"installed: the bytes are {by_bytes}, the name {by_name}; the loader claims {claimed}, "
      f"the thumbnailer entry {listed}")
PY
# A drawing through the installed drawing library (found from the loader's run path): a WPG 1
# page of 1 x 0.5 inch with one rectangle, thumbnailed at 64 as an RGBA 64 x 32.
printf '\377WPC\020\0\0\0\001\026\001\0\0\0\0\0' > "$work/box.wpg"
printf '\017\006\001\0\260\004\130\002\001\002\001\004\007\010\0\0\0\0\130\002\054\001\020\0' >> "$work/box.wpg"
fresh gdk-pixbuf-thumbnailer -s 64 "$work/box.wpg" "$work/box.png"
fresh /usr/bin/python3 - "$work/box.png" <<'PY'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
pixbuf = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
assert (pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_has_alpha()) == (64, 32, True), pixbuf
print("installed: a drawing thumbnailed at 64 x 32, RGBA")
PY
