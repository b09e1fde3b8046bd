#include "hosts/wpg/cli/drawing_options.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "platform/drawing/render_cost.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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

bool ParseColor(const std::string& text, uint8_t rgb[3]) {
    static const struct {
        const char* name;
        uint8_t rgb[3];
    } kNames[] = {{"white", {255, 255, 255}}, {"black", {0, 0, 0}}, {"gray", {128, 128, 128}},
                  {"red", {255, 0, 0}}, {"green", {0, 128, 0}}, {"blue", {0, 0, 255}}};
    for (const auto& named : kNames) {
        if (text == named.name) return memcpy(rgb, named.rgb, 3), true;
    }
    if (text.empty() || text[0] != '#' || (text.size() != 4 && text.size() != 7)) return false;
    const size_t per = text.size() == 4 ? 1 : 2;
    for (size_t i = 0; i < 3; ++i) {
        int value = 0;
        for (size_t k = 0; k < per; ++k) {
            const int digit = HexDigit(text[1 + i * per + k]);
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        rgb[i] = (uint8_t)(per == 1 ? value * 17 : value);
    }
    return true;
}

bool IsDrawingFlag(const std::string& arg) { return arg == "--bitmap"; }

bool IsDrawingOption(const std::string& arg) {
    return IsDrawingFlag(arg) || arg == "--dpi" || arg == "--width" || arg == "--height" || arg == "--background" ||
           arg == "--max-render-cost";
}

bool TakeDrawingOption(const std::string& arg, const char* value, DrawingOptions* options, std::string* usage) {
    if (arg == "--bitmap") return options->bitmap = true, true;
    if (arg == "--background") {
        options->background = value != nullptr && ParseColor(value, options->background_color);
        if (!options->background) *usage = "--background takes #rgb, #rrggbb, white, black, gray, red, green or blue";
        return options->background;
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
