#!/usr/bin/env bash
# Signals in the middle of a conversion: every stop signal (each whose default ends the process
# and that may come from outside) removes the temporary file, leaves an existing output as it
# was, and ends wpg by that signal. A file size limit fails only the file that reaches it; a
# reader that closes the pipe ends wpg quietly.
source "$(dirname "$0")/lib.sh"
ulimit -c 0  # SIGQUIT and SIGXCPU would leave a core

# Job control on, so that background jobs get SIGINT and SIGQUIT as a terminal's jobs do (and
# not ignored, as a script's jobs otherwise are).
set -m

# The PNG arrives through a pipe that is left half-written, so the conversion is surely under
# way when the signal comes. start_encode starts wpg on it and waits for its temporary file.
"$HELPER" make pal8 400 400 source.png
size=$(stat -c %s source.png)
start_encode() {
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
  [ -n "$(find . -name '.out.wpg.??????')" ] || fail "$1: no temporary file appeared"
}
for signal in HUP INT TERM QUIT USR1 USR2 ALRM XCPU VTALRM PROF IO PWR; do
  start_encode "SIG$signal"
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  exec 3>&-
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$expected" ] || fail "SIG$signal: wpg exited $status, expected $expected"
  [ "$(cat out.wpg)" = "keep me" ] || fail "SIG$signal: the existing output changed"
  no_temporaries .
  rm -f .out.wpg.??????  # so that the next round waits for a temporary of its own
done

# A signal ignored when wpg starts stays ignored, as nohup needs: the conversion goes on.
trap '' HUP
start_encode "ignored SIGHUP"
trap - HUP
kill -s HUP "$pid"
tail -c +$((size / 2 + 1)) source.png >&3
exec 3>&-
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "an ignored SIGHUP: wpg exited $status; stderr: $(cat err.txt)"
"$WPG" decode out.wpg -o back.png && same_pixels source.png back.png

# A decode that would write gigabytes: SIGUSR1 while its temporary grows, from the thread
# that writes or the one that decodes.
"$HELPER" wpg 65535 65535 8 bomb.wpg
"$WPG" decode bomb.wpg --max-pixels 0 -o big.ppm 2> err.txt &
pid=$!
for _ in $(seq 200); do
  [ "$(find . -name '.big.ppm.??????' -size +1M)" ] && break
  sleep 0.02
done
[ -n "$(find . -name '.big.ppm.??????' -size +1M)" ] || fail "SIGUSR1: the decode wrote no temporary"
kill -s USR1 "$pid"
wait "$pid"
status=$?
[ "$status" -eq $((128 + $(kill -l USR1))) ] || fail "decode under SIGUSR1 exited $status"
[ ! -e big.ppm ] || fail "SIGUSR1: big.ppm appeared"
no_temporaries .

# ulimit -f: the file that passes the limit fails with a word why, the others convert.
cp "$SAMPLES"/poster4.wpg small.wpg && "$WPG" decode small.wpg -o small.png
"$HELPER" make rgb200 1000 1000 big.png
mkdir limited
# command | inputs | the one that fails | what is left
while IFS='|' read -r command inputs failing left; do
  rm -f limited/*
  (ulimit -f 200 && exec "$WPG" "$command" $inputs -o limited -j 2) > out.txt 2> err.txt
  status=$?
  [ "$status" -eq 1 ] || fail "$command under ulimit -f exited $status; stderr: $(cat err.txt)"
  expect_in err.txt "wpg: $failing: cannot write the output: file size limit exceeded"
  expect_in err.txt "of 2 files, 1 failed"
  [ "$(ls -A limited)" = "$left" ] || fail "$command under ulimit -f left: $(ls -A limited)"
done <<'TABLE'
decode|bomb.wpg small.wpg --max-pixels 0 --format ppm|bomb.wpg|small.ppm
encode|big.png small.png|big.png|small.wpg
TABLE

# A closed pipe: wpg ends by SIGPIPE and says nothing, as other converters do.
"$WPG" decode bomb.wpg --max-pixels 0 -o - 2> err.txt | head -c 10 > head.txt
status=${PIPESTATUS[0]}
[ "$status" -eq $((128 + $(kill -l PIPE))) ] || fail "decode into a closed pipe exited $status"
[ ! -s err.txt ] || fail "decode into a closed pipe said: $(cat err.txt)"
[ "$(head -c 2 head.txt)" = P6 ] || fail "the pipe got: $(head -c 10 head.txt | od -c)"

pass_or_fail
