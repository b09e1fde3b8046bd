#!/bin/sh
# Runs a Windows program under wine in a prefix of the build's own, quietly:
#   wine-run.sh <prefix> <win32|win64> <program> [arguments...]
# The prefix is made on first use (slow: the stage script does it once before the tests).
prefix=$1
arch=$2
shift 2
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all
# No browser or .NET runtime to install, no menu entries to write.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
exec wine "$@"
