// The render budget against cairo's real time: for each file, the estimate's parts and total
// (platform/drawing/render_cost.h) beside the render's measured time at 96 dpi (or at --width),
// one line a file, so that the weights can be fitted and the default budget set on the CD.
//
//   render_cost_bench [--width N] FILE.wpg...
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "drawing/read_drawing.h"
#include "platform/drawing/cairo_render.h"
#include "platform/drawing/render_cost.h"
#include "platform/drawing/render_size.h"

static double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
    int width = 0;
    printf("%-40s %10s %10s %10s %10s %10s %10s %12s %10s\n", "file", "objects", "edge_rows", "crossings", "area",
           "bitmap", "text", "cost", "ms");
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
            width = atoi(argv[++i]);
            continue;
        }
        FILE* f = fopen(argv[i], "rb");
        if (f == nullptr) continue;
        std::vector<uint8_t> bytes;
        uint8_t buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(f);
        Drawing d;
        std::string why;
        if (!ReadDrawing(bytes.data(), bytes.size(), DrawingLimits(), &d, &why)) continue;
        RenderRequest request;
        request.width = width;
        RenderSize size;
        if (!ChooseRenderSize(d, request, &size, &why)) continue;
        const double t0 = Now();
        const RenderCost cost = EstimateRenderCost(d, size.width, size.height);
        const double t1 = Now();
        CairoDrawSource source;
        source.drawing = &d;
        CairoRaster raster;
        raster.Render(source, size, nullptr, &why);
        const double t2 = Now();
        const char* base = strrchr(argv[i], '/');
        printf("%-40.40s %10.3g %10.3g %10.3g %10.3g %10.3g %10.3g %12.4g %10.2f (estimate %.2f ms)\n",
               base ? base + 1 : argv[i], cost.objects, cost.edge_rows, cost.crossings, cost.area, cost.bitmap,
               cost.text, cost.total, (t2 - t1) * 1e3, (t1 - t0) * 1e3);
    }
    return 0;
}
