#!/usr/bin/env bash
# A whole collection: a tree of 10,000 files whose names clash across its 100 folders,
# converted with -r under -o DIR, killed with SIGKILL midway, resumed with --skip-existing; the
# report is JSON Lines throughout, one line per input. Also --files-from and "-" as input.
source "$(dirname "$0")/lib.sh"

# 100 folders of the same 100 names, hard links to the three samples (the valgrind stage
# makes fewer folders: COLLECTION_FOLDERS).
folders=${COLLECTION_FOLDERS:-100}
files=$((folders * 100 + 1))
last=$(printf 'd%02d' $((folders - 1)))
mkdir -p tree/d00
for f in $(seq -w 0 99); do
  case $((10#$f % 3)) in 0) s=poster4 ;; 1) s=lineart1 ;; *) s=gradient8 ;; esac
  ln "$SAMPLES/$s.wpg" "tree/d00/x$f.wpg" 2> /dev/null || cp "$SAMPLES/$s.wpg" "tree/d00/x$f.wpg"
done
for d in $(seq -f '%02g' 1 $((folders - 1))); do cp -al tree/d00 "tree/d$d" 2> /dev/null || cp -a tree/d00 "tree/d$d"; done
echo "not a picture" > tree/d00/bad.wpg
touch tree/d00/skipped.txt
mkdir out

# Killed with SIGKILL once a twentieth of the files are done.
"$WPG" decode -r tree -o out --report run.jsonl -j 4 2> first.txt &
pid=$!
for _ in $(seq 1 3000); do
  [ -f run.jsonl ] && [ "$(wc -l < run.jsonl)" -ge $((files / 20)) ] && break
  sleep 0.02
done
kill -KILL "$pid"
wait "$pid" 2> /dev/null
# A process killed so writes no memcheck summary: the valgrind stage is told which it was.
[ -n "${KILLED_PIDS:-}" ] && echo "$pid" >> "$KILLED_PIDS"
done_before=$(wc -l < run.jsonl)
[ "$done_before" -lt "$files" ] || fail "the run ended before it was killed; nothing was resumed"

run 1 "$WPG" decode -r tree -o out --report run.jsonl --skip-existing -j 4
expect_in err.txt "wpg: tree/d00/bad.wpg: not a WPG file (result -9)"
expect_in err.txt "wpg: decoded $((files - 1)) of $files files, 1 failed,"
[ "$(find out -name '*.png' | wc -l)" -eq $((files - 1)) ] || fail "out holds $(find out -name '*.png' | wc -l) PNGs, expected $((files - 1))"
"$HELPER" describe out/tree/d01/x02.png > d.txt; expect_in d.txt "300x200 depth 8"
"$HELPER" describe "out/tree/$last/x99.png" > d.txt; expect_in d.txt "256x128 depth 4"

python3 - "$done_before" "$(stat -c %s "$SAMPLES/poster4.wpg")" "$files" "$last" <<'PY' 2> py.txt || fail "run.jsonl: $(cat py.txt)"
import json, re, sys
lines = open("run.jsonl", "rb").read().split(b"\n")
assert lines[-1] == b"", "the report does not end with a newline"
records = [json.loads(line) for line in lines[:-1]]
before = int(sys.argv[1])
resumed = records[before - 1:] if before > 0 else records
last = {}
for r in records:
    assert set(r) >= {"path", "size", "sha256", "version", "kind", "page", "outputs", "warnings", "result", "time", "seconds"}, r
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", r["time"]), r
    last[r["path"]] = r
files, folder = int(sys.argv[3]), sys.argv[4]
assert len(last) == files, f"{len(last)} inputs reported"
ok = [r for r in last.values() if r["result"] in ("ok", "skipped")]
assert len(ok) == files - 1, f"{len(ok)} inputs converted"
skipped = sum(1 for r in records if r["result"] == "skipped")
assert skipped >= before * 0.8, f"only {skipped} outputs skipped on resuming after {before} reported"
# A file the resumed run converted (far past the kill) has its facts; a skipped one its output.
poster = last[f"tree/{folder}/x00.wpg"]
assert poster["result"] == "ok", poster
assert poster["version"] == 1 and poster["kind"] == "raster" and poster["page"] == {"width": 256, "height": 128, "unit": "px"}, poster
assert poster["outputs"] == [f"out/tree/{folder}/x00.png"] and poster["warnings"] == [], poster
assert poster["size"] == int(sys.argv[2]), poster
assert records[0]["result"] == "skipped" and records[0]["outputs"] == ["out/" + records[0]["path"][:-3] + "png"] or records[0]["result"] != "skipped", records[0]
bad = last["tree/d00/bad.wpg"]
assert bad["result"] == "failed" and bad["error"].startswith("not a WPG file") and bad["version"] is None, bad
PY
# The digest is the file's.
sum=$(sha256sum "$SAMPLES/poster4.wpg" | cut -d' ' -f1)
grep -F "\"path\": \"tree/$last/x00.wpg\"" run.jsonl | grep -qF "\"sha256\": \"$sum\"" || fail "the report's sha256 of tree/$last/x00.wpg is not sha256sum's $sum"

# encode -r takes the PNGs of a tree, kept apart under -o DIR.
mkdir encoded
run 0 "$WPG" encode -r out/tree/d00 out/tree/d01 -o encoded -j 2
[ "$(find encoded -name '*.wpg' | wc -l)" -eq 200 ] || fail "encode -r wrote $(find encoded -name '*.wpg' | wc -l) files, expected 200"
cmp encoded/out/tree/d01/x00.wpg "$SAMPLES/poster4.wpg" || fail "encode -r: encoded/out/tree/d01/x00.wpg is not poster4.wpg again"

# Without -r the same names refuse the run before anything is written.
run 2 "$WPG" decode tree/d01/x01.wpg tree/d02/x01.wpg -o out
expect_in err.txt "would both write"

# --files-from: a list, or standard input; "-" as the input reads standard input.
printf '%s\n' tree/d00/x01.wpg tree/d01/x02.wpg > list.txt
mkdir listed
run 0 "$WPG" decode --files-from list.txt -r -o listed
[ -f listed/tree/d00/x01.png ] && [ -f listed/tree/d01/x02.png ] || fail "--files-from -r: listed holds $(find listed -type f)"
run 0 "$WPG" info --json --files-from - < list.txt
[ "$(wc -l < out.txt)" -eq 2 ] || fail "--files-from - listed $(wc -l < out.txt) files"
run 0 "$WPG" decode - -o stdin.png < "$SAMPLES/poster4.wpg"
"$HELPER" describe stdin.png > d.txt; expect_in d.txt "256x128 depth 4"
run 0 "$WPG" info --json - < "$SAMPLES/lineart1.wpg"
expect_in out.txt '{"file": "-", "version": 1, "width": 320'
# Standard input is named "-" in messages; its copy is gone when wpg ends.
mkdir held
TMPDIR="$work/held" run 1 "$WPG" info - < list.txt
expect_line err.txt "wpg: -: not a WPG file (result -9)"
[ -z "$(ls -A held)" ] || fail "standard input's copy left behind: $(ls -A held)"
run 2 "$WPG" info --files-from - - < list.txt
expect_in err.txt "standard input can be read only once"

pass_or_fail
