# Shared by the end-to-end scripts: a scratch folder, and checks that name what failed.
set -uo pipefail
# CTest names the programs and the samples; by hand they default to the project's build/.
project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${WPG:=$project_root/build/bin/wpg}" "${HELPER:=$project_root/build/bin/wpg_e2e_helper}" "${SAMPLES:=$project_root/samples}"
for program in "$WPG" "$HELPER"; do
  [ -x "$program" ] || { echo "e2e: $program is missing; build the wpg and wpg_e2e_helper targets" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/wpg-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass_or_fail() { if [ "$failures" -eq 0 ]; then echo "all checks passed"; exit 0; else echo "$failures checks failed"; exit 1; fi; }

# run EXPECTED_STATUS command...: runs it with stdout in out.txt and stderr in err.txt.
run() {
  local expected=$1; shift
  "$@" > out.txt 2> err.txt
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "'$*' exited $status, expected $expected; stderr: $(head -c 600 err.txt)"
  fi
}

# expect_in FILE TEXT: FILE holds TEXT (fixed string).
expect_in() { grep -qF -- "$2" "$1" || fail "$1 lacks '$2'; it holds: $(head -c 600 "$1")"; }
# expect_line FILE LINE: FILE is that one line and nothing else.
expect_line() { [ "$(cat "$1")" = "$2" ] || fail "$1: expected the one line '$2', got: $(head -c 600 "$1")"; }
expect_not_in() { ! grep -qF -- "$2" "$1" || fail "$1 holds '$2'"; }
same_pixels() { "$HELPER" same "$1" "$2" 2> same.txt || fail "$1 and $2 differ: $(cat same.txt)"; }
# no_temporaries DIR: nothing left under a temporary name.
no_temporaries() { local left; left=$(find "$1" -name '.*.??????' | head -3); [ -z "$left" ] || fail "temporary files left: $left"; }
# encode_at DEPTH|auto IN.png OUT.wpg: wpg encode at that depth (auto: the one wpg picks), status 0.
encode_at() {
  if [ "$1" = auto ]; then run 0 "$WPG" encode "$2" -o "$3"
  else run 0 "$WPG" encode --depth "$1" "$2" -o "$3"; fi
}
# depth_of FILE.wpg: the depth wpg info reports.
depth_of() { "$WPG" info --json "$1" | sed -n 's/.*"depth": \([0-9]*\).*/\1/p'; }

# make_bad_inputs: the samples, and beside them files each failing one way: text.wpg,
# truncated.wpg, depth2.wpg, overrun.wpg; pal.png and its cut cutpal.png, text.png, and
# badpal1/2/4/8.png.
make_bad_inputs() {
  cp "$SAMPLES"/*.wpg .
  printf 'not a picture at all\n' > text.wpg
  cp lineart1.wpg truncated.wpg && "$HELPER" cut truncated.wpg 300
  # poster4 with its bitmap's depth field made 2.
  cp poster4.wpg depth2.wpg && printf '\x02' | dd of=depth2.wpg bs=1 seek=88 conv=notrunc status=none
  # 8-bit 4 x 3 whose first run (5 bytes) overruns its 4-byte row.
  printf '\xffWPC\x10\x00\x00\x00\x01\x16\x01\x00\x00\x00\x00\x00\x0f\x06\x01\x00\x40\x01\xc8\x00\x0b\x0c\x04\x00\x03\x00\x08\x00\x00\x00\x00\x00\x85\x01\x10\x00' > overrun.wpg
  "$HELPER" make pal8few 64 64 pal.png && cp pal.png cutpal.png && "$HELPER" cut cutpal.png $(( $(stat -c %s pal.png) - 200 ))
  cp text.wpg text.png
  # Palette indices past the PLTE at every depth, found as the module asks for rows (1, 2 and 4
  # bits: the PLTE fits the depth) or by the read that learns the colors (8 bits).
  "$HELPER" palette 1 1 0=FF0000 0,1 9 4 badpal1.png
  "$HELPER" palette 2 3 0=FF0000,1=00FF00,2=0000FF 0,1,2,3 9 4 badpal2.png
  "$HELPER" palette 4 5 - 0,9 9 4 badpal4.png
  "$HELPER" palette 8 20 - 0,30 9 4 badpal8.png
}
