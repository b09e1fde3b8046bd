#!/usr/bin/env bash
# The README's wpg section and the examples of docs/wpg.md, each run as written in a scratch
# folder that holds links to the samples and the build under test.
#   wpg_readme.sh BUILD SOURCE
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for section in "README.md:wpg" "docs/wpg.md:Examples"; do
  document="${section%%:*}"
  /usr/bin/python3 "$source/tests/readme/check_section.py" "$source/$document" "${section#*:}" "$work/${document%.md}" \
    --link samples="$source/samples" --link build="$build" --env WPG_MODULE= --env WPG2_MODULE=
done
