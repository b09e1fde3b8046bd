#!/bin/sh
# Runs a Windows program under wine in a prefix of the build's own, quietly:
#   wine-run.sh <prefix> <win32|win64> [<program> [arguments...]]
# The prefix is made on first use, once even when several tests start together (its first
# start is slow: the stage script makes it before the tests by giving no program).
set -e
prefix=$1
arch=$2
shift 2
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all
# No browser or .NET runtime to install, no menu entries to write.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wine wineboot --init'
fi
[ "$#" -gt 0 ] || exit 0
exec wine "$@"
