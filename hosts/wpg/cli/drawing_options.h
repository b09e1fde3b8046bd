// The options of wpg decode for drawings: the render's size (--dpi, --width, --height; the
// last two scale a raster too, raster_scale.h), the CSS colour it is flattened on
// (--background, css_color.h), its budget (--max-render-cost), and --bitmap, which takes a
// drawing's placed bitmap through the modules as before instead of its page.
#ifndef WPG_HOSTS_WPG_CLI_DRAWING_OPTIONS_H
#define WPG_HOSTS_WPG_CLI_DRAWING_OPTIONS_H

#include <stdint.h>

#include <string>

struct DrawingOptions {
    double dpi = 96;
    int32_t width = 0, height = 0;  // pixels; 0 takes it from the other one or from dpi
    bool background = false;        // PNG: flattened on background_color; PPM always is (white)
    uint8_t background_color[3] = {255, 255, 255};
    uint8_t background_alpha = 255;  // below 255 the PNG stays RGBA, over a see-through colour
    bool bitmap = false;
    uint64_t max_render_cost = 2000000000;  // --max-render-cost, as render_cost.h says; 0: no budget
};

// Takes the option's value (null for a flag); false with *usage saying what it takes.
bool TakeDrawingOption(const std::string& arg, const char* value, DrawingOptions* options,
                       std::string* usage);

#endif
