#!/usr/bin/env bash
# wpg decode: PNG at the file's own depth with its colors and resolution, netpbm by extension
# and on standard output, and the refusals of formats that cannot hold the image.
source "$(dirname "$0")/lib.sh"

cp "$SAMPLES"/*.wpg .
# Beside the input by default; palette PNGs at depths 1, 4 and 8 with the installed colors and
# pHYs from the dots per inch (300 dpi = 11811 per meter).
run 0 "$WPG" decode lineart1.wpg poster4.wpg gradient8.wpg
expect_in err.txt "wpg: decoded 3 of 3 files"
"$HELPER" describe lineart1.png > d.txt; expect_in d.txt "320x200 depth 1 type 3 colors 2 phys 11811 11811"
"$HELPER" describe poster4.png > d.txt; expect_in d.txt "256x128 depth 4 type 3 colors 16 phys 3780 3780"
"$HELPER" describe gradient8.png > d.txt; expect_in d.txt "300x200 depth 8 type 3 colors 256 phys 5906 5906"

# Named output, a folder, and netpbm chosen by extension; all agree with the PNG.
mkdir -p outdir
run 0 "$WPG" decode poster4.wpg -o named.png
same_pixels named.png poster4.png
run 0 "$WPG" decode -j 2 lineart1.wpg poster4.wpg -o outdir
[ -f outdir/lineart1.png ] && [ -f outdir/poster4.png ] || fail "outputs missing in outdir: $(ls outdir)"
run 0 "$WPG" decode poster4.wpg -o p.ppm
head -c 2 p.ppm | grep -q P6 || fail "p.ppm is not a PPM"
same_pixels p.ppm poster4.png
run 0 "$WPG" decode gradient8.wpg -o g.pgm
head -c 2 g.pgm | grep -q P5 || fail "g.pgm is not a PGM"
same_pixels g.pgm gradient8.png
run 0 "$WPG" decode lineart1.wpg -o l.pbm
head -c 2 l.pbm | grep -q P4 || fail "l.pbm is not a PBM"
same_pixels l.pbm lineart1.png
run 0 "$WPG" decode --format ppm lineart1.wpg -o outdir
same_pixels outdir/lineart1.ppm lineart1.png

# Standard output: PPM unless --format says otherwise.
"$WPG" decode poster4.wpg -o - > stdout.ppm || fail "decode -o - failed"
cmp -s stdout.ppm p.ppm || fail "decode -o - differs from decode -o p.ppm"
"$WPG" decode --format pbm lineart1.wpg -o - > stdout.pbm || fail "decode --format pbm -o - failed"
cmp -s stdout.pbm l.pbm || fail "decode --format pbm -o - differs from -o l.pbm"

# Formats that cannot hold the image are refused, and nothing is left behind.
run 1 "$WPG" decode poster4.wpg -o colors.pgm
expect_line err.txt "wpg: poster4.wpg: PGM holds only grays; color 0 of the palette is not gray"
run 1 "$WPG" decode poster4.wpg -o colors.pbm
expect_line err.txt "wpg: poster4.wpg: PBM holds only 1-bit images; this one has 4 bits"
[ ! -e colors.pgm ] && [ ! -e colors.pbm ] || fail "a refused output was left"
no_temporaries .

# An 8-bit file without a color map (one row, a run of four 0x80): shown in grays, with a warning.
printf '\xffWPC\x10\x00\x00\x00\x01\x16\x01\x00\x00\x00\x00\x00\x0f\x06\x01\x00\x40\x01\xc8\x00\x0b\x0c\x04\x00\x01\x00\x08\x00\x00\x00\x00\x00\x84\x80\x10\x00' > nomap.wpg
run 0 "$WPG" decode nomap.wpg
expect_in err.txt "wpg: nomap.wpg: warning: the file has no color map; its pixels are shown as grays"
"$HELPER" describe nomap.png > d.txt; expect_in d.txt "4x1 depth 8 type 3 colors 256 phys 0 0"
printf 'P5\n4 1\n255\n\x80\x80\x80\x80' > nomap-expected.pgm
same_pixels nomap.png nomap-expected.pgm
run 0 "$WPG" info --json nomap.wpg
expect_in out.txt '"colors": 0}'

pass_or_fail
