#!/usr/bin/env bash
# Builds the Debian package from the CMake build: a Release build for /usr in build-deb with
# Debian's hardening flags (dpkg-buildflags, all of them: fortified functions, bind now), then
# CPack. Prints the package's path. Run scripts/install-deps.sh first on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${WPG_PACKAGE_BUILD:-build-deb}"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DWPG_BUILD_TESTS=OFF -DWPG_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)" > /dev/null
cmake --build "$build" -j "${WPG_JOBS:-2}" > /dev/null
rm -f "$build"/wpgfilter_*.deb
cmake --build "$build" --target package > /dev/null
ls "$PWD/$build"/wpgfilter_*.deb
