#include "platform/drawing/placed_bitmap_surface.h"

#include <string.h>

#include "platform/drawing/cairo_library.h"
#include "platform/drawing/placed_bitmap.h"
#include "platform/host/row_scaler.h"

namespace {

// Rows from the modules reduced as they come (row_scaler.h) into a surface of the drawn size:
// only two rows of sums and the reduced pixels are ever held.
struct Reduction {
    int32_t most_width = 1, most_height = 1;  // the size drawn
    RowScaler scaler;
    std::vector<uint8_t> rgb;         // the reduced image, 3 bytes a pixel
    int32_t width = 0, height = 0;
};

bool StartReduction(void* context, int32_t width, int32_t height) {
    Reduction* r = (Reduction*)context;
    r->width = width < r->most_width ? width : r->most_width;
    r->height = height < r->most_height ? height : r->most_height;
    try {
        r->rgb.resize((size_t)r->width * (size_t)r->height * 3);
    } catch (...) {
        return false;
    }
    return StartRowScaler(&r->scaler, width, height, r->width, r->height);
}

bool ReduceRow(void* context, const uint8_t* rgb) {
    Reduction* r = (Reduction*)context;
    ScaleRow(&r->scaler, rgb, r->rgb.data(), (size_t)r->width * 3);
    return true;
}

cairo_surface_t* BitmapSurface(void* context, const Drawing& drawing, uint32_t index, int32_t width, int32_t height,
                               std::string* why) {
    const PlacedBitmapSource* source = (const PlacedBitmapSource*)context;
    std::vector<uint8_t> wpg;
    if (!PlacedBitmapFile(source->bytes, source->size, drawing.version, drawing.bitmaps[index], &wpg, why)) {
        return nullptr;
    }
    Reduction reduction;
    reduction.most_width = width;
    reduction.most_height = height;
    const PlacedRows rows{StartReduction, ReduceRow, &reduction};
    if (!PlacedBitmapRows(source->modules, wpg, source->max_pixels, rows, why)) return nullptr;
    const CairoLibrary& c = TheCairoLibrary();
    cairo_surface_t* surface = c.cairo_image_surface_create(CAIRO_FORMAT_RGB24, reduction.width, reduction.height);
    if (c.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *why = std::string("cairo: ") + c.cairo_status_to_string(c.cairo_surface_status(surface));
        c.cairo_surface_destroy(surface);
        return nullptr;
    }
    c.cairo_surface_flush(surface);
    uint8_t* pixels = c.cairo_image_surface_get_data(surface);
    const size_t stride = (size_t)c.cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < reduction.height; ++y) {
        uint32_t* to = (uint32_t*)(pixels + (size_t)y * stride);
        const uint8_t* from = reduction.rgb.data() + (size_t)y * reduction.width * 3;
        for (int32_t x = 0; x < reduction.width; ++x, from += 3) {
            to[x] = 0xFF000000u | (uint32_t)from[0] << 16 | (uint32_t)from[1] << 8 | from[2];
        }
    }
    c.cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

CairoDrawSource PlacedBitmapDrawSource(const PlacedBitmapSource& source, const Drawing& drawing) {
    CairoDrawSource draw;
    draw.drawing = &drawing;
    if (source.modules != nullptr) {
        draw.bitmap = BitmapSurface;
        draw.context = (void*)&source;
    }
    return draw;
}
