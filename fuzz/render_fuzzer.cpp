// The drawing reader and the cairo renderer on arbitrary bytes, as every host renders: the last
// two bytes choose the render's width and height (1 to 256), the budget is the hosts' default,
// and placed bitmaps are left out (the modules' own targets fuzz their decode). A render either
// draws or says why in one line; its estimate is a number; libFuzzer's -timeout=2 and
// -rss_limit_mb=512 make a slow or fat render a finding.
#include <math.h>

#include <string>
#include <vector>

#include "drawing/read_drawing.h"
#include "fuzz/harness.h"
#include "platform/drawing/cairo_render.h"
#include "platform/drawing/render_cost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run;
    wpgfuzz::Tail tail(data, size);
    RenderSize render;
    render.width = tail.Byte() + 1;
    render.height = tail.Byte() + 1;
    const std::vector<uint8_t> file = tail.Rest();
    Drawing drawing;
    std::string why;
    if (!ReadDrawing(file.data(), file.size(), DrawingLimits(), &drawing, &why)) return 0;
    const RenderCost cost = EstimateRenderCost(drawing, render.width, render.height);
    WPG_REQUIRE(!isnan(cost.total) && cost.total >= 0);
    wpgfuzz::Note("render: %zu bytes, %zu objects at %d x %d, cost %.3g", file.size(), drawing.objects.size(),
                  render.width, render.height, cost.total);
    std::string refusal;
    if (!WithinRenderBudget(cost, kDefaultMaxRenderCost, "the budget", &refusal)) {
        WPG_REQUIRE(!refusal.empty());
        return 0;
    }
    CairoDrawSource source;
    source.drawing = &drawing;
    CairoRaster raster;
    std::vector<std::string> warnings;
    if (!raster.Render(source, render, &warnings, &why)) WPG_REQUIRE(!why.empty() && why.find('\n') == std::string::npos);
    return 0;
}
