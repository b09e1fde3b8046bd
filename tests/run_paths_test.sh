#!/bin/bash
# The build tree's programs and libraries find their libraries through $ORIGIN alone: no run path
# entry is empty or relative (either would make the loader look in the current folder), and a
# bogus libdeflate.so.0 where wpg runs is never loaded.
# run_paths_test.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
failures=0
checked=0
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  checked=$((checked + 1))
  paths=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  [ -z "$paths" ] && continue
  IFS=: read -r -a entries <<< "$paths"
  [ "${paths: -1}" = ":" ] && entries+=("")  # read drops a last empty entry
  for entry in "${entries[@]}"; do
    case "$entry" in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      *) echo "FAIL: $file: run path entry '${entry}' in [$paths]" >&2; failures=$((failures + 1)) ;;
    esac
  done
done < <(find "$build/bin" "$build"/qt*-plugins -type f -print0 2>/dev/null)
[ "$checked" -gt 0 ] || { echo "FAIL: no ELF file under $build/bin" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wpg-runpath.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'not a library' > "$work/libdeflate.so.0"
if ! (cd "$work" && "$build/bin/wpg" --help > out.txt 2> err.txt); then
  echo "FAIL: wpg run beside a bogus libdeflate.so.0: $(head -c 400 "$work/err.txt")" >&2
  failures=$((failures + 1))
fi
echo "$checked ELF files checked"
[ "$failures" -eq 0 ] && echo "all checks passed" || { echo "$failures checks failed"; exit 1; }
