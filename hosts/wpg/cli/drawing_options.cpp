#include "hosts/wpg/cli/drawing_options.h"

#include "hosts/wpg/cli/css_color.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "platform/drawing/render_cost.h"

namespace {

// The largest render a side may ask for: cairo's own limit.
const long kMostPixelsASide = 32767;

bool ParseSide(const char* text, int32_t* pixels) {
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > kMostPixelsASide) return false;
    *pixels = (int32_t)value;
    return true;
}

}  // namespace

bool TakeDrawingOption(const std::string& arg, const char* value, DrawingOptions* options, std::string* usage) {
    if (arg == "--bitmap") return options->bitmap = true, true;
    if (arg == "--background") {
        uint8_t rgba[4];
        if (value == nullptr || !ParseCssColor(value, rgba)) {
            *usage = "--background takes a CSS colour: a name, #rgb, #rgba, #rrggbb, #rrggbbaa, rgb() or rgba()";
            return false;
        }
        memcpy(options->background_color, rgba, 3);
        options->background_alpha = rgba[3];
        options->background = true;
        return true;
    }
    if (arg == "--max-render-cost") {
        if (!ParseMaxRenderCost(value, &options->max_render_cost)) {
            *usage = "--max-render-cost needs a number (0: no budget)";
            return false;
        }
        return true;
    }
    if (arg == "--dpi") {
        char* end = nullptr;
        const double dpi = value != nullptr ? strtod(value, &end) : 0;
        if (value == nullptr || end == value || *end != '\0' || !(dpi >= 1 && dpi <= 9600)) {
            *usage = "--dpi needs a resolution from 1 to 9600";
            return false;
        }
        options->dpi = dpi;
        return true;
    }
    int32_t* side = arg == "--width" ? &options->width : &options->height;
    if (value == nullptr || !ParseSide(value, side)) {
        *usage = arg + " needs a number of pixels from 1 to 32767";
        return false;
    }
    return true;
}
