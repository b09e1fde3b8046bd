#include "platform/drawing/placed_bitmap_surface.h"

#include <string.h>

#include "platform/drawing/cairo_library.h"
#include "platform/drawing/placed_bitmap.h"

namespace {

struct PngReading {
    const std::string* png;
    size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
    PngReading* reading = (PngReading*)closure;
    if (reading->png->size() - reading->at < length) return CAIRO_STATUS_READ_ERROR;
    memcpy(data, reading->png->data() + reading->at, length);
    reading->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* BitmapSurface(void* context, const Drawing& drawing, uint32_t index, std::string* why) {
    const PlacedBitmapSource* source = (const PlacedBitmapSource*)context;
    std::vector<uint8_t> wpg;
    std::string png;
    if (!PlacedBitmapFile(source->bytes, source->size, drawing.version, drawing.bitmaps[index], &wpg, why) ||
        !PlacedBitmapPng(source->modules, wpg, source->max_pixels, &png, why)) {
        return nullptr;
    }
    const CairoLibrary& c = TheCairoLibrary();
    PngReading reading{&png};
    cairo_surface_t* surface = c.cairo_image_surface_create_from_png_stream(ReadPng, &reading);
    if (c.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *why = std::string("cairo: ") + c.cairo_status_to_string(c.cairo_surface_status(surface));
        c.cairo_surface_destroy(surface);
        return nullptr;
    }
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
