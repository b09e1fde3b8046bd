#!/usr/bin/env bash
# Line and branch coverage of the modules' own code (modules/) from the
# whole test suite, gcov instrumented (build-cov). Prints the summary and every line not reached;
# an HTML report goes to build-cov/coverage/index.html. Fails when lines fall below 100% or
# branches below 95% (WPG_COVERAGE_LINES, WPG_COVERAGE_BRANCHES to change the bars).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${WPG_COVERAGE_BUILD:-build-cov}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DWPG_COVERAGE=ON -DWPG_BUILD_TESTS=ON -DWPG_BUILD_TOOLS=ON -DWPG_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j "${WPG_JOBS:-2}"
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j "${WPG_JOBS:-2}" > "$build/ctest.log" || {
  tail -n 40 "$build/ctest.log"
  exit 1
}
tail -n 3 "$build/ctest.log"

mkdir -p "$build/coverage"
filters=(--filter 'modules/')
# Branches the compiler adds for exception unwinding are not the module's (it has none).
# Only the modules' own objects are read: the tests' and tools' objects inline the same
# headers, and merging their counts into the modules' breaks gcovr.
objects=("$build/CMakeFiles/wpgfilter_objects.dir" "$build/CMakeFiles/wpg2filter_objects.dir"
         "$build/CMakeFiles/wpg2filter_entry.dir")
common=(--root . "${filters[@]}" --exclude-throw-branches --exclude-unreachable-branches "${objects[@]}")
gcovr "${common[@]}" --txt "$build/coverage/summary.txt" --html-details "$build/coverage/index.html" \
  --json-summary "$build/coverage/summary.json" --print-summary > "$build/coverage/totals.txt"
cat "$build/coverage/summary.txt"
cat "$build/coverage/totals.txt"
echo "lines not reached:"
gcovr "${common[@]}" --txt - --txt-metric line 2>/dev/null | awk 'NR > 6 && $NF != "" && $NF != "-" && $1 ~ /\// {print $1": "$NF}' || true

python3 - "$build/coverage/summary.json" "${WPG_COVERAGE_LINES:-100}" "${WPG_COVERAGE_BRANCHES:-95}" <<'PY'
import json, sys
summary = json.load(open(sys.argv[1]))
lines, branches = summary["line_percent"], summary["branch_percent"]
need_lines, need_branches = float(sys.argv[2]), float(sys.argv[3])
print(f"module coverage: lines {lines}%, branches {branches}% (bars {need_lines}%, {need_branches}%)")
sys.exit(0 if lines >= need_lines and branches >= need_branches else 1)
PY
