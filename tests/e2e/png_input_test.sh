#!/usr/bin/env bash
# wpg encode on hostile PNGs, made here byte by byte: sizes declared past what the file can hold,
# huge ancillary chunks, palette indices past the PLTE, an interlaced image too large for the
# memory it may have. Each is one line of failure, costs little, and the next file still converts.
source "$(dirname "$0")/lib.sh"
command -v python3 >/dev/null || { echo "python3 is needed to make the PNGs"; exit 77; }

# make.py OUT WIDTH HEIGHT DEPTH COLOR_TYPE INTERLACE [options]: a PNG whose rows are all
# zeros unless --pixels gives a palette row (repeated); --plte N gives N gray entries, --trns
# their alpha 0 (--trns-entries N: N entries of alpha 0), --phys DPI a pHYs (--phys-bad-crc DPI
# with a wrong CRC), --chunk TYPE:LENGTH a chunk that declares LENGTH and holds 8 bytes,
# --no-idat stops after the header chunks (--no-idat-iend: then IEND), --stub-idat ends with a
# few bytes of image data and IEND.
cat > make.py <<'PY'
import struct, sys, zlib
out, width, height, depth, color_type, interlace = sys.argv[1], *map(int, sys.argv[2:7])
args = sys.argv[7:]
def chunk(kind, data, length=None):
    length = len(data) if length is None else length
    return struct.pack('>I', length) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
body = chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, color_type, 0, 0, interlace))
pixels = None
i = 0
while i < len(args):
    if args[i] == '--plte':
        body += chunk(b'PLTE', bytes(v for n in range(int(args[i + 1])) for v in (n * 40 % 256,) * 3)); i += 2
    elif args[i] == '--trns':
        body += chunk(b'tRNS', b'\0'); i += 1
    elif args[i] == '--trns-entries':
        body += chunk(b'tRNS', bytes(int(args[i + 1]))); i += 2
    elif args[i] in ('--phys', '--phys-bad-crc'):
        per_meter = round(int(args[i + 1]) / 0.0254)
        phys = chunk(b'pHYs', struct.pack('>IIB', per_meter, per_meter, 1))
        body += phys if args[i] == '--phys' else phys[:-4] + bytes(4); i += 2
    elif args[i] == '--chunk':
        kind, length = args[i + 1].split(':')
        body += chunk(kind.encode(), b'\x01' * 8, int(length))[:-4]; i += 2
    elif args[i] == '--pixels':
        pixels = bytes(int(v) for v in args[i + 1].split(',')); i += 2
    elif args[i] == '--no-idat':
        open(out, 'wb').write(b'\x89PNG\r\n\x1a\n' + body); sys.exit(0)
    elif args[i] == '--no-idat-iend':
        open(out, 'wb').write(b'\x89PNG\r\n\x1a\n' + body + chunk(b'IEND', b'')); sys.exit(0)
    elif args[i] == '--stub-idat':
        body += chunk(b'IDAT', zlib.compress(bytes(16))) + chunk(b'IEND', b'')
        open(out, 'wb').write(b'\x89PNG\r\n\x1a\n' + body); sys.exit(0)
channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
def rows():
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    for x0, y0, dx, dy in (passes if interlace else [(0, 0, 1, 1)]):
        cols, count = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if cols <= 0 or count <= 0: continue
        line = bytes([0]) + ((pixels * cols)[:cols] if pixels else bytes((cols * depth * channels + 7) // 8))
        for _ in range(count): yield line
squeeze = zlib.compressobj(9)
data = b''.join(squeeze.compress(r) for r in rows()) + squeeze.flush()
open(out, 'wb').write(b'\x89PNG\r\n\x1a\n' + body + chunk(b'IDAT', data) + chunk(b'IEND', b''))
PY
make() { python3 make.py "$@" || fail "could not make $1"; }
# limited KB command...: runs it with at most KB of address space, where wpg can run so (not
# under memcheck or the address sanitizer, which reserve far more); else without the limit.
can_limit=0
(ulimit -v 400000; "$WPG" --version) > /dev/null 2>&1 && can_limit=1
limited() {
  local kb=$1; shift
  if [ $can_limit -eq 1 ]; then (ulimit -v "$kb"; "$@"); else "$@"; fi
}
"$HELPER" make pal4 20 10 good.png

# Declared sizes the file cannot hold, interlaced or not, up to 65535 x 65535 RGBA at 16 bits
# in under 100 bytes: refused from the header, with no pixel limit and under a memory limit far
# below what they would need.
make wide.png 65535 65535 8 3 1 --plte 2 --stub-idat
make rgba16.png 65535 65535 16 6 1 --stub-idat
make tall.png 3000 60000 8 0 0 --stub-idat
for png in wide rgba16 tall; do
  limited 400000 "$WPG" encode --max-pixels 0 $png.png good.png -o . > out.txt 2> err.txt; status=$?
  [ $status -eq 1 ] || fail "$png: exited $status, expected 1"
  expect_in err.txt "wpg: $png.png: declares "
  expect_in err.txt " bytes can hold"
  expect_in err.txt "wpg: encoded 1 of 2 files, 1 failed"
  [ -f good.wpg ] && [ ! -e $png.wpg ] || fail "$png: the batch did not go on as it should"
  rm -f good.wpg
done
make big.png 65536 1 8 0 0
run 1 "$WPG" encode big.png
expect_in err.txt "wpg: big.png: 65536 x 1 pixels; a WPG bitmap holds at most 65535 x 65535"

# Ancillary chunks that declare 2 GiB and end at once: skipped unread, the file then ends early.
for kind in zTXt tEXt iTXt pCAL sCAL sPLT iCCP unKn; do
  make huge-$kind.png 1 1 8 0 0 --chunk $kind:2147483647 --no-idat
  limited 400000 "$WPG" encode huge-$kind.png -o out.wpg > out.txt 2> err.txt; status=$?
  [ $status -eq 1 ] || fail "$kind: exited $status, expected 1"
  expect_in err.txt "wpg: huge-$kind.png: truncated PNG: the file ends early"
done
# ... and a real 3 MiB text chunk costs nothing: the image converts.
python3 - <<'PY'
import struct, zlib
def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = open('good.png', 'rb').read()
open('texted.png', 'wb').write(png[:33] + chunk(b'tEXt', b'Comment\0' + b'x' * (3 << 20)) + png[33:])
PY
run 0 "$WPG" encode texted.png
run 0 "$WPG" decode texted.wpg -o texted-back.png
same_pixels good.png texted-back.png

# Palette indices past the PLTE, in rows or in passes, even beside a translucent entry: refused
# in one line that says so, nothing written.
make past.png 7 3 8 3 0 --plte 2 --pixels 0,1,5
make past-interlaced.png 7 3 8 3 1 --plte 2 --pixels 0,1,5
make past-translucent.png 7 3 8 3 0 --plte 3 --trns --pixels 0,2,9
for png in past past-interlaced past-translucent; do
  run 1 "$WPG" encode $png.png -o $png.wpg
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$png: more than one line: $(cat err.txt)"
  [ ! -e $png.wpg ] || fail "$png: an output was written"
done
expect_in err.txt "wpg: past-translucent.png: uses palette index 9, past the 3 entries of its PLTE"
run 1 "$WPG" encode past.png
expect_in err.txt "wpg: past.png: uses palette index 5, past the 2 entries of its PLTE"
# ... and past a 200-entry PLTE after 17 colors, where the read to learn the colors stops early.
"$HELPER" palette 8 200 - "$(seq -s, 0 16),230" 23 11 past-late.png
run 1 "$WPG" encode past-late.png -o past-late.wpg
expect_in err.txt "wpg: past-late.png: uses palette index 230, past the 200 entries of its PLTE"
[ ! -e past-late.wpg ] || fail "past-late: an output was written"
# A translucent file that converts is warned about, once.
make translucent.png 7 3 8 3 0 --plte 3 --trns --pixels 0,2,1
run 0 "$WPG" encode translucent.png
expect_in err.txt "wpg: translucent.png: warning: has transparency; composited onto white"

# An interlaced image the file can hold but memory cannot (16000 x 16000: 245 MiB of indices
# under a 200 MB limit): a failure of its own, and the batch goes on.
if [ $can_limit -eq 1 ]; then
  make roomy.png 16000 16000 8 0 1
  limited 200000 "$WPG" encode roomy.png good.png -o . > out.txt 2> err.txt; status=$?
  [ $status -eq 1 ] || fail "roomy: exited $status, expected 1 (134 is an abort)"
  expect_in err.txt "wpg: roomy.png: out of memory for the interlaced image's 245 MiB"
  [ -f good.wpg ] && [ ! -e roomy.wpg ] || fail "roomy: the batch did not go on as it should"
  # ... found before any row is decoded: cut in its rows (behind a 1 MiB text chunk, so that its
  # bytes can still hold it), it still fails for memory and not for its end.
  python3 - <<'PY'
import struct, zlib
def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = open('roomy.png', 'rb').read()
open('roomy-cut.png', 'wb').write(png[:33] + chunk(b'tEXt', b'Comment\0' + b'x' * (1 << 20)) + png[33:-100000])
PY
  limited 200000 "$WPG" encode roomy-cut.png > out.txt 2> err.txt
  expect_in err.txt "wpg: roomy-cut.png: out of memory for the interlaced image's 245 MiB"
fi
# Interlaced images of every kind give the pixels of the same image written plainly, held at
# their own depth where it is under 8 bits, and copied as they are held where those are the
# WPG's rows (gray1, gray4, bw1; not wb1, whose indices swap).
for kind in pal1 bw1 wb1 pal2 pal4 pal8few gray1 gray2 gray4 gray16 grayalpha rgb200 rgba; do
  "$HELPER" make $kind 29 13 plain-$kind.png
  "$HELPER" make $kind 29 13 laced-$kind.png 0 interlace
  run 0 "$WPG" encode laced-$kind.png -o laced-$kind.wpg
  run 0 "$WPG" decode laced-$kind.wpg -o laced-$kind-back.png
  same_pixels plain-$kind.png laced-$kind-back.png
done

# A zlib stream that goes on past the last row (64 MiB of zeros in 64 KB, on one pass of every
# image and both reads of gray and RGB): the rows convert, the rest is not inflated, and one
# warning says so. A 1 x 1 image with a 4 MB IDAT too.
for laced in "" interlace; do
  for type in gray rgb pal; do
    name=long-$type${laced:+-laced}
    "$HELPER" overlong $type 13 11 0 $name-plain.png $laced && "$HELPER" overlong $type 13 11 64 $name.png $laced ||
      fail "could not make $name"
    run 0 "$WPG" encode $name-plain.png
    [ ! -s err.txt ] || fail "$name-plain: warned: $(cat err.txt)"
    run 0 "$WPG" encode $name.png
    [ "$(cat err.txt)" = "wpg: $name.png: warning: extra image data after the last row ignored" ] ||
      fail "$name: stderr is not the one warning: $(cat err.txt)"
    cmp -s $name.wpg $name-plain.wpg || fail "$name: not the WPG of the same rows without the extra data"
  done
done
"$HELPER" overlong gray 1 1 4096 dot.png && "$HELPER" overlong gray 1 1 0 dot-plain.png || fail "could not make dot"
run 0 "$WPG" encode dot.png dot-plain.png -o .
expect_in err.txt "wpg: dot.png: warning: extra image data after the last row ignored"
cmp -s dot.wpg dot-plain.wpg || fail "dot: not the WPG of the same pixel without the extra data"
run 0 "$WPG" decode long-rgb.wpg -o long-rgb-back.png
same_pixels long-rgb-plain.png long-rgb-back.png
# ... and what follows the rows is not even read: cut in the middle of the extra data, the file
# still converts.
for name in long-gray long-pal-laced; do
  cp $name.png $name-cut.png && "$HELPER" cut $name-cut.png 30000
  run 0 "$WPG" encode $name-cut.png
  expect_in err.txt "wpg: $name-cut.png: warning: extra image data after the last row ignored"
  cmp -s $name-cut.wpg $name-plain.wpg || fail "$name-cut: not the WPG of the same rows"
done

# libpng's warnings, one line each naming the file, and the file converts: what they name is
# ignored, as libpng drops it (a tRNS longer than the PLTE, a pHYs with a CRC error, a PLTE of
# 300 entries in an RGB image).
make trns-long.png 7 3 8 3 0 --plte 3 --trns-entries 5 --pixels 0,2,1
make trns-none.png 7 3 8 3 0 --plte 3 --pixels 0,2,1
make phys-bad.png 5 4 8 0 0 --phys-bad-crc 300
make phys-good.png 5 4 8 0 0 --phys 300
make plte-rgb.png 5 4 8 2 0 --plte 300
while IFS='|' read -r png message; do
  run 0 "$WPG" encode $png.png
  [ "$(cat err.txt)" = "wpg: $png.png: warning: $message" ] || fail "$png: stderr is not '$message': $(cat err.txt)"
done <<'TABLE'
trns-long|the tRNS chunk is ignored: invalid
phys-bad|the pHYs chunk is ignored: CRC error
plte-rgb|the PLTE chunk is ignored: invalid
TABLE
run 0 "$WPG" encode trns-none.png
cmp -s trns-long.wpg trns-none.wpg || fail "trns-long: not the WPG of its PLTE alone"
run 0 "$WPG" encode phys-good.png
[ "$("$WPG" info --json phys-good.wpg | grep -c '"x_resolution": 300, "y_resolution": 300')" -eq 1 ] || fail "phys-good: not 300 dpi"
[ "$("$WPG" info --json phys-bad.wpg | grep -c '"x_resolution": 0, "y_resolution": 0')" -eq 1 ] || fail "phys-bad: a resolution was kept"
# ... told once though the file is read twice, and not at all when the file fails.
make phys-bad-cut.png 5 4 8 0 0 --phys-bad-crc 300 --stub-idat
run 1 "$WPG" encode phys-bad-cut.png
[ "$(wc -l < err.txt)" -eq 1 ] || fail "phys-bad-cut: more than its failure: $(cat err.txt)"

# A PNG without image data says so.
make no-idat.png 4 4 8 0 0 --no-idat-iend
run 1 "$WPG" encode no-idat.png
expect_in err.txt "wpg: no-idat.png: damaged PNG: it has no image data (no IDAT chunk before IEND)"

pass_or_fail
