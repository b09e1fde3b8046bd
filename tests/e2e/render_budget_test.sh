# The render budget: a polycurve that crosses itself 4,000 times (tests/crashers/render) is
# refused before drawing, in one line naming its crossings, and nothing is written; a larger
# --max-render-cost, or 0, draws it; a bad value is a usage error; the costliest shared drawings
# pass at 300 dpi.
source "$(dirname "$0")/lib.sh"
crasher="$project_root/tests/crashers/render/polycurve_crossing_itself_4000_times"
# The crasher's last two bytes are the fuzz target's render size.
head -c $(( $(stat -c %s "$crasher") - 2 )) "$crasher" > curve.wpg
run 1 "$WPG" decode curve.wpg -o curve.png
[ "$(wc -l < err.txt)" -eq 1 ] || fail "the refusal is not one line: $(cat err.txt)"
expect_in err.txt "past the render budget of 2000000000; --max-render-cost raises it"
expect_in err.txt "mostly its paths crossing themselves"
[ ! -e curve.png ] || fail "a refused render wrote its PNG"
run 0 "$WPG" decode curve.wpg --max-render-cost 0 -o curve.png
run 0 "$WPG" decode curve.wpg --max-render-cost 99000000000 -o curve.ppm
# A document is not priced: cairo writes its vectors in time linear in them.
run 0 "$WPG" decode curve.wpg --max-render-cost 1000 -o curve.pdf
run 2 "$WPG" decode curve.wpg --max-render-cost ten -o curve.png
expect_in err.txt "--max-render-cost needs a number"
shared="${WPG2_SAMPLES:-$project_root/../shared/samples/wpg2}/.."
if [ -d "$shared/drawings" ]; then
  # Every shared drawing passes at 96 dpi (render_judge); the three costliest at 300 dpi too.
  for name in CLIPART-MEDICAL-ANATOMY-ARM2 CLIPART-MEDICAL-ANATOMY-MUSCMAS1 CLIPART-PLANTS-GERANIUM; do
    run 0 "$WPG" decode "$shared/drawings/$name.WPG" --dpi 300 -o page.ppm
  done
else
  echo "SKIPPED (the shared drawings at 300 dpi): no shared samples at $shared"
fi
pass_or_fail
