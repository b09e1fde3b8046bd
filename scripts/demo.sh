#!/usr/bin/env bash
# The main job: builds everything and runs the example host on the bundled samples.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)" > /dev/null
./build/bin/wpg_example samples/*.wpg
