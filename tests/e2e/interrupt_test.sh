#!/usr/bin/env bash
# SIGTERM and SIGINT in the middle of a conversion: the temporary file goes, an existing output
# stays as it was, and wpg ends by the signal. The PNG arrives through a pipe that is left
# half-written, so the conversion is surely under way when the signal comes.
source "$(dirname "$0")/lib.sh"

"$HELPER" make pal8 400 400 source.png
size=$(stat -c %s source.png)
for signal in TERM INT; do
  rm -f feed.png && mkfifo feed.png
  echo "keep me" > out.wpg
  "$WPG" encode feed.png -o out.wpg 2> err.txt &
  pid=$!
  exec 3> feed.png
  head -c $((size / 2)) source.png >&3
  for _ in $(seq 200); do
    [ -n "$(find . -name '.out.wpg.??????')" ] && break
    sleep 0.02
  done
  [ -n "$(find . -name '.out.wpg.??????')" ] || fail "SIG$signal: no temporary file appeared"
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  exec 3>&-
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$expected" ] || fail "SIG$signal: wpg exited $status, expected $expected"
  [ "$(cat out.wpg)" = "keep me" ] || fail "SIG$signal: the existing output changed"
  no_temporaries .
done

pass_or_fail
