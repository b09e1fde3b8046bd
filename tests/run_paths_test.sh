#!/bin/bash
# The programs and libraries find their libraries through $ORIGIN alone: in the build tree no run
# path entry is empty or relative (either would make the loader look in the current folder), and a
# bogus libdeflate.so.0 where wpg runs is never loaded; once installed (cmake --install into a
# scratch prefix) every entry is $ORIGIN-based and names a folder of the install.
# run_paths_test.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
failures=0
checked=0
# check_run_paths INSTALLED FOLDER...: every ELF file's entries; INSTALLED 1 also wants each to exist.
check_run_paths() {
  local installed=$1 file paths entry
  shift
  while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q $'\x7fELF' || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    [ -z "$paths" ] && continue
    IFS=: read -r -a entries <<< "$paths"
    [ "${paths: -1}" = ":" ] && entries+=("")  # read drops a last empty entry
    for entry in "${entries[@]}"; do
      case "$entry" in
        '$ORIGIN' | '$ORIGIN/'*)
          [ "$installed" = 1 ] && [ ! -d "$(dirname "$file")${entry#\$ORIGIN}" ] &&
            { echo "FAIL: $file: run path entry '$entry' names no folder of the install" >&2; failures=$((failures + 1)); } ;;
        *) echo "FAIL: $file: run path entry '${entry}' in [$paths]" >&2; failures=$((failures + 1)) ;;
      esac
    done
  done < <(find "$@" -type f -print0 2>/dev/null)
}
check_run_paths 0 "$build/bin" "$build"/qt*-plugins
[ "$checked" -gt 0 ] || { echo "FAIL: no ELF file under $build/bin" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wpg-runpath.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'not a library' > "$work/libdeflate.so.0"
if ! (cd "$work" && "$build/bin/wpg" --help > out.txt 2> err.txt); then
  echo "FAIL: wpg run beside a bogus libdeflate.so.0: $(head -c 400 "$work/err.txt")" >&2
  failures=$((failures + 1))
fi
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1 ||
  { echo "FAIL: cmake --install: $(tail -c 400 "$work/install.log")" >&2; failures=$((failures + 1)); }
check_run_paths 1 "$work/prefix"
echo "$checked ELF files checked"
[ "$failures" -eq 0 ] && echo "all checks passed" || { echo "$failures checks failed"; exit 1; }
