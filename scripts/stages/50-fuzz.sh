#!/usr/bin/env bash
# Fuzzes each target for a bounded time (WPG_FUZZ_SECONDS, default 60) side by side, with the
# address and undefined sanitizers; any finding fails the stage. Long runs: scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
WPG_FUZZ_LOGS=build-fuzz/fuzz-logs bash scripts/fuzz.sh "${WPG_FUZZ_SECONDS:-60}"
