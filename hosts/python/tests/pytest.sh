#!/usr/bin/env bash
# The pytest suite of wpgfilter, in the tree through PYTHONPATH (with pillow_wpg beside it).
# 77 (skipped) when Debian's Pillow, pytest or Dask is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
python="${WPG_PYTHON:-/usr/bin/python3}"
if ! "$python" -c "import PIL, pytest, distributed, psutil" 2>/dev/null; then
  echo "skipped: $python lacks PIL, pytest, distributed or psutil (python3-pil, python3-pytest, python3-distributed)"
  exit 77
fi
cd "$here"
PYTHONPATH="$here/..:$here/../../pillow" exec "$python" -m pytest -q -p no:cacheprovider "$here" "$@"
