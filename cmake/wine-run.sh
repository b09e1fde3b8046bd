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
# Now and then wine's own loader process dies by a signal as a program ends while many run at
# once, after the program has done all its work. Such a run is tried once more, saying so. A
# crash inside the program never ends that way (wine reports it and exits with a status of
# the exception), so it is never retried.
status=0
wine "$@" || status=$?
if [ "$status" -gt 128 ]; then
  echo "wine-run.sh: wine ended by signal $((status - 128)); running once more" >&2
  status=0
  wine "$@" || status=$?
fi
exit "$status"
