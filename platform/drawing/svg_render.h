// A drawing's page in pixels: our SVG rendered in process by librsvg onto a cairo surface, and
// its rows as straight (not premultiplied) RGBA, or flattened on a color as RGB.
#ifndef WPG_PLATFORM_DRAWING_SVG_RENDER_H
#define WPG_PLATFORM_DRAWING_SVG_RENDER_H

#include <stddef.h>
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

class SvgRender {
public:
    SvgRender() = default;
    ~SvgRender();
    SvgRender(const SvgRender&) = delete;
    SvgRender& operator=(const SvgRender&) = delete;

    // Renders the page onto a transparent surface of size; false with *why (one line).
    bool Render(const std::string& svg, const Drawing& drawing, const RenderSize& size, std::string* why);
    // Row y as width x 4 bytes of RGBA, the premultiplied samples divided back out.
    void RowRgba(int32_t y, uint8_t* out) const;
    // Row y as width x 3 bytes of RGB, composited over color.
    void RowOver(int32_t y, const uint8_t color[3], uint8_t* out) const;

private:
    void* surface_ = nullptr;  // cairo_surface_t
    int32_t width_ = 0, height_ = 0;
};

#endif
