#!/bin/bash
# docs/qt.md's uninstalled example: a Qt program given only QT_PLUGIN_PATH (no WPG_MODULE) reads a
# WPG 1 raster, a WPG 2 raster and a drawing through the build's plug-in, which finds the modules
# beside the kernel; and with WPG_MODULE naming a copy elsewhere, the WPG 2 module beside it is
# the one loaded.
# With PYTHON (Qt 5's run), PyQt5 in it reads the raster too, when it has PyQt5 (python3-pyqt5).
# uninstalled_test.sh READ_PROGRAM PLUGIN_FOLDER SAMPLES SHARED_SAMPLES [PYTHON]
set -uo pipefail
read=$1 plugins=$2 samples=$3 shared=$4 python=${5:-}
failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/wpg-qt-uninstalled.XXXXXX")
trap 'rm -rf "$work"' EXIT
qt() { env -u WPG_MODULE -u WPG2_MODULE QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" "$@" 2>&1; }
expect() {  # expect WHAT TEXT OUTPUT
  grep -qF -- "$2" <<< "$3" || { echo "FAIL: $1: expected '$2' in: $3" >&2; failures=$((failures + 1)); }
}
expect "a WPG 1 raster" "256 x 128 #" "$(qt "$read" "$samples/poster4.wpg")"
if [ -n "$python" ] && "$python" -c "import PyQt5.QtGui" 2> /dev/null; then
  expect "PyQt5" "PyQt5.QtCore.QSize(256, 128)" "$(qt "$python" -c '
import sys
from PyQt5.QtGui import QGuiApplication, QImage
app = QGuiApplication(sys.argv)
print(QImage(sys.argv[1]).size())' "$samples/poster4.wpg")"
elif [ -n "$python" ]; then
  echo "SKIPPED: PyQt5 (no python3-pyqt5)"
fi
wpg2=$(ls "$shared"/wpg2/real/*.WPG 2> /dev/null | head -n 1)
if [ -z "$wpg2" ] || [ ! -f "$shared/drawings/BORDERS-BUS.WPG" ]; then
  echo "SKIPPED: no $shared"
  exit 77
fi
expect "a WPG 2 raster" "968 x 629 #" "$(qt "$read" "$wpg2")"
expect "a drawing" "983 x 762 #" "$(qt "$read" "$shared/drawings/BORDERS-BUS.WPG")"
modules=$(dirname "$(readlink -f "$plugins/../bin/libwpgfilter.so")")
mkdir "$work/copy"
cp "$modules/libwpgfilter.so" "$modules/libwpg2filter.so" "$work/copy/"
expect "the WPG 2 module beside WPG_MODULE" "file=$work/copy/libwpg2filter.so [0];  dynamically loaded" \
  "$(qt env WPG_MODULE="$work/copy/libwpgfilter.so" LD_DEBUG=files "$read" "$wpg2")"
[ "$failures" -eq 0 ] && echo "all checks passed" || { echo "$failures checks failed"; exit 1; }
