// The drawing model drawn straight onto cairo: paths with their fill rules, strokes, gradients,
// hatches, placed bitmaps and text under each object's transform, as our SVG (drawing/svg_writer.h)
// draws them in librsvg, leaving out what it leaves out. One drawer for every surface: the raster
// below in our own buffer, and PDF, PostScript and EPS (cairo_document.h).
//
// Contract: every call through TheCairoLibrary(); nothing of cairo is touched before a render is
// asked for. A context in error (memory) ends the drawing and comes back as false.
#ifndef WPG_PLATFORM_DRAWING_CAIRO_RENDER_H
#define WPG_PLATFORM_DRAWING_CAIRO_RENDER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "drawing/drawing_model.h"
#include "platform/drawing/render_size.h"

// cairo's own opaque types, so that hosts including this need no cairo headers.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
struct CairoLibrary;

// A placed bitmap as a cairo image surface (the caller destroys it), decoded at the size it is
// drawn at (width x height pixels at most, never more than its own); null with *why leaves the
// bitmap out with a warning.
typedef cairo_surface_t* (*CairoBitmapSurface)(void* context, const Drawing& drawing, uint32_t index, int32_t width,
                                               int32_t height, std::string* why);

struct CairoDrawSource {
    const Drawing* drawing = nullptr;
    CairoBitmapSurface bitmap = nullptr;  // null: bitmaps are left out, each with a warning
    void* context = nullptr;
    double bitmap_detail = 1;  // a placed bitmap's pixels for each surface unit it covers, at most
};

// Draws the page onto cr, mapping the page's (0, 0, page_width, page_height) to (0, 0, width,
// height) of cr's current user space; one line per object left out to *warnings (may be null).
// False with *why when cairo fails (out of memory).
bool DrawOnCairo(const CairoLibrary& cairo, cairo_t* cr, const CairoDrawSource& source, double width, double height,
                 std::vector<std::string>* warnings, std::string* why);

// A render in an ARGB32 buffer of our own, checked before it is had. A render of more than
// kBandPixels is drawn in bands of rows as they are read, top to bottom, into one band's buffer:
// the page at the pixel limit takes 32 MB, not 1 GB. The source (and what it points to) must
// outlive the reads.
class CairoRaster {
public:
    enum : int64_t { kBandPixels = 1 << 23 };

    CairoRaster() = default;
    ~CairoRaster();
    CairoRaster(const CairoRaster&) = delete;
    CairoRaster& operator=(const CairoRaster&) = delete;

    // Renders the page (its first band) onto a transparent surface of size; false with *why
    // (one line, starting "out of memory" when that is the cause).
    bool Render(const CairoDrawSource& source, const RenderSize& size, std::vector<std::string>* warnings,
                std::string* why);
    // Row y as width x 4 bytes of RGBA, the premultiplied samples divided back out; rows are read
    // in order. False with failure() when the band holding it could not be drawn.
    bool RowRgba(int32_t y, uint8_t* out);
    // Row y as width x 3 bytes of RGB, composited over color.
    bool RowOver(int32_t y, const uint8_t color[3], uint8_t* out);
    const std::string& failure() const { return failure_; }

private:
    bool Band(int32_t top, std::vector<std::string>* warnings, std::string* why);
    const uint32_t* Row(int32_t y);

    CairoDrawSource source_;
    uint8_t* pixels_ = nullptr;
    size_t stride_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t band_top_ = 0, band_rows_ = 0;
    std::string failure_;
};

#endif
