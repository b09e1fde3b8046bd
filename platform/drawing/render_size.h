// The size a drawing's page is rendered at, in pixels, from what a host asks: a resolution, or a
// width and height (one alone keeps the page's proportions).
#ifndef WPG_PLATFORM_DRAWING_RENDER_SIZE_H
#define WPG_PLATFORM_DRAWING_RENDER_SIZE_H

#include <stdint.h>

#include <string>

#include "drawing/drawing_model.h"

struct RenderSize {
    int32_t width = 0, height = 0;  // pixels
    int32_t x_dpi = 0, y_dpi = 0;   // the page's pixels per inch, rounded
};

// The size a render is asked at: width and height in pixels (0 takes it from the other one or
// from dpi).
struct RenderRequest {
    double dpi = 96;
    int32_t width = 0, height = 0;
};

// The render's size: width and height as given (both: the page is stretched to them; one: the
// other keeps the page's proportions), else the page at dpi; at least one pixel a side. False
// with *why for a size past cairo's 32767 a side; the caller bounds it by its pixel limit.
bool ChooseRenderSize(const Drawing& drawing, const RenderRequest& request, RenderSize* size, std::string* why);

#endif
