#include "platform/drawing/render_size.h"

#include <math.h>

namespace {

const double kMostPixelsASide = 32767;  // cairo's image surfaces

int32_t Pixels(double value) {
    const double rounded = floor(value + 0.5);
    return rounded < 1 ? 1 : rounded > kMostPixelsASide ? (int32_t)kMostPixelsASide + 1 : (int32_t)rounded;
}

}  // namespace

bool ChooseRenderSize(const Drawing& drawing, const RenderRequest& options, RenderSize* size, std::string* why) {
    const double inches_x = DrawingWidthInches(drawing), inches_y = DrawingHeightInches(drawing);
    if (options.width > 0 && options.height > 0) {
        size->width = options.width;
        size->height = options.height;
    } else if (options.width > 0) {
        size->width = options.width;
        size->height = Pixels(options.width * inches_y / inches_x);
    } else if (options.height > 0) {
        size->height = options.height;
        size->width = Pixels(options.height * inches_x / inches_y);
    } else {
        size->width = Pixels(inches_x * options.dpi);
        size->height = Pixels(inches_y * options.dpi);
    }
    if (size->width > kMostPixelsASide || size->height > kMostPixelsASide) {
        *why = "the page at " + std::to_string(inches_x) + " x " + std::to_string(inches_y) +
               " inches is more than 32767 pixels a side at this size; --dpi, --width or --height makes it smaller";
        return false;
    }
    size->x_dpi = (int32_t)floor(size->width / inches_x + 0.5);
    size->y_dpi = (int32_t)floor(size->height / inches_y + 0.5);
    return true;
}
