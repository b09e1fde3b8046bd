#!/usr/bin/env bash
# The whole suite built with the address and undefined-behaviour sanitizers (build-asan),
# stopping at the first report, leaks included.
set -euo pipefail
cd "$(dirname "$0")/../.."
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# fontconfig's and cairo's caches, which a test reaches when it renders a drawing with text, live as
# long as the process: every test of the stage is told so (the e2e tests carry the same file).
export LSAN_OPTIONS="suppressions=$PWD/tests/e2e/lsan.supp:print_suppressions=0"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWPG_SANITIZE=address,undefined \
  -DWPG_BUILD_TESTS=ON -DWPG_BUILD_TOOLS=ON -DWPG_BUILD_BENCH=ON
cmake --build build-asan -j "${WPG_JOBS:-2}"
ctest --test-dir build-asan --output-on-failure -j "${WPG_JOBS:-2}"
