#!/usr/bin/env bash
# The README's gdk-pixbuf section and docs/gdk-pixbuf.md, each run as written in a scratch
# folder that holds links to the samples and the build under test.
#   readme.sh BUILD SOURCE
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
if [ ! -e "$build/gdk-pixbuf/share/mime/mime.cache" ] || ! command -v gdk-pixbuf-thumbnailer > /dev/null; then
  echo "skipped: needs gdk-pixbuf-thumbnailer (libgdk-pixbuf2.0-bin) and update-mime-database"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for document in README.md docs/gdk-pixbuf.md; do
  /usr/bin/python3 "$source/tests/readme/check_section.py" "$source/$document" "gdk-pixbuf" "$work/${document%.md}" \
    --link samples="$source/samples" --link build="$build" \
    --env WPG_MODULE= --env WPG2_MODULE="$build/bin/libwpg2filter.so"
done
