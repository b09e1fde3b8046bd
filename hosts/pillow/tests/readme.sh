#!/usr/bin/env bash
# The README's Pillow section and docs/pillow.md, each run as written in a scratch folder that
# holds links to the samples and the build under test and a copy of hosts/pillow.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
python="${WPG_PYTHON:-/usr/bin/python3}"
if ! "$python" -c "import PIL, venv, ensurepip, setuptools, wheel" 2>/dev/null; then
  echo "skipped: $python lacks PIL, venv, pip, setuptools or wheel"
  exit 77
fi
export PIP_CONFIG_FILE=/dev/null  # the machine's own pip settings stay out
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for document in README.md docs/pillow.md; do
  "$python" "$WPG_SOURCE/tests/readme/check_section.py" "$WPG_SOURCE/$document" "Pillow" "$work/${document%.md}" \
    --link samples="$WPG_SOURCE/samples" --link build="$WPG_BUILD" --copy hosts/pillow="$here/.." \
    --env WPG_MODULE= --env WPG2_MODULE=  # the README sets WPG_MODULE; WPG 2 is found beside it
done
