#!/usr/bin/env bash
# Installs what the build, the tests and the tools need on Debian 12, only what is missing.
# Runs apt-get as root (through sudo when not root).
set -euo pipefail

packages=(
  build-essential cmake g++ clang libclang-rt-14-dev pkg-config
  googletest libbenchmark-dev libpng-dev zlib1g-dev libdeflate-dev valgrind
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32 wine64
  imagemagick graphicsmagick gcovr hyperfine
  # the Qt image plugin, the manual page
  qt6-base-dev scdoc
  # the hosts: Pillow's plugin (tests, venv install) and the gdk-pixbuf loader (tools, MIME)
  python3 python3-pil python3-pytest python3-venv python3-pip python3-setuptools python3-wheel
  python3-dask python3-distributed python3-psutil
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info python3-gi gir1.2-gdkpixbuf-2.0
  # drawings: librsvg renders them (cairo's headers too); xmllint checks their SVG; rsvg-convert
  # and libwpg's wpg2svg for the contact sheet and the figures
  librsvg2-dev libcairo2-dev libxml2-utils librsvg2-bin libwpg-tools
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  need_update=1
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ] || [ -n "${need_update:-}" ]; then
  as_root apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
