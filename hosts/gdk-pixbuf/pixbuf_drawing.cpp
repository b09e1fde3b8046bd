#include "hosts/gdk-pixbuf/pixbuf_drawing.h"

#include <string.h>

#include <stdlib.h>

#include <string>

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include "format/wpg_records.h"
#include "platform/host/pixel_limit.h"
#include "wpgdraw/wpgdraw.h"

namespace {

enum { DRAWING_DPI = 96, ERROR_LINE = 512 };

// The record types that draw (attributes, palettes, settings and groups do not).
bool DrawsObject(int version, uint8_t type) {
    if (version == 1) {
        switch (type) {
            case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0C:
            case 0x13: case 0x18: case 0x1A: case 0x1F:
                return true;
            default:
                return false;
        }
    }
    return type >= 0x15 && type <= 0x1A && type != 0x16;
}

void SetError(GError** error, GdkPixbufError code, const std::string& why) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, ("WPG: " + why).c_str());
}

// WPG_PIXBUF_BITMAP=1: the first bitmap of every file, drawings' placed ones too, as before.
bool BitmapsOnly() {
    const char* value = getenv("WPG_PIXBUF_BITMAP");
    return value != nullptr && strcmp(value, "1") == 0;
}

// Header offset 9: the file type, 16 for graphics (documents share the signature).
enum { WPG_FILE_TYPE_AT = 9, WPG_FILE_TYPE_GRAPHICS = 0x16 };

// A 24-bit bitmap (wpgdraw_rgb_bitmap_info), which the modules do not read: its pixels at the
// size the application asks, with the file's resolution as the raster path gives it.
PixbufDrawingResult RgbPixbuf(const uint8_t* bytes, size_t size, PixbufSizeFunc size_func, void* user_data,
                              GdkPixbuf** pixbuf, GError** error) {
    uint32_t file_width = 0, file_height = 0, x_dpi = 0, y_dpi = 0;
    char line[ERROR_LINE] = "";
    const wpgdraw_status status =
        wpgdraw_rgb_bitmap_info(bytes, size, &file_width, &file_height, &x_dpi, &y_dpi, line, sizeof line);
    if (status == WPGDRAW_RASTER || status == WPGDRAW_NOT_WPG) return PIXBUF_DRAWING_RASTER;
    if (status != WPGDRAW_OK) {
        SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, line[0] != '\0' ? line : wpgdraw_status_text(status));
        return PIXBUF_DRAWING_FAILED;
    }
    int width = (int)file_width, height = (int)file_height;
    if (size_func != nullptr) size_func(&width, &height, user_data);
    std::string refusal;
    if (width <= 0 || height <= 0) {
        SetError(error, GDK_PIXBUF_ERROR_FAILED, "the application asked for no image");
        return PIXBUF_DRAWING_FAILED;
    }
    if (!WithinEnvironmentPixelLimit(file_width, file_height, &refusal)) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, refusal);
        return PIXBUF_DRAWING_FAILED;
    }
    GdkPixbuf* decoded = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, (int)file_width, (int)file_height);
    if (decoded == nullptr) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                 "not enough memory for " + std::to_string(file_width) + " x " + std::to_string(file_height) + " pixels");
        return PIXBUF_DRAWING_FAILED;
    }
    const wpgdraw_status decoding = wpgdraw_rgb_bitmap_pixels(bytes, size, gdk_pixbuf_get_pixels(decoded),
                                                              (size_t)gdk_pixbuf_get_rowstride(decoded), line, sizeof line);
    if (decoding != WPGDRAW_OK) {
        g_object_unref(decoded);
        SetError(error, decoding == WPGDRAW_NO_MEMORY || decoding == WPGDRAW_TOO_LARGE ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                                                                                 : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                 line[0] != '\0' ? line : wpgdraw_status_text(decoding));
        return PIXBUF_DRAWING_FAILED;
    }
    if (width != (int)file_width || height != (int)file_height) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(decoded, width, height, GDK_INTERP_BILINEAR);
        g_object_unref(decoded);
        if (scaled == nullptr) {
            SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "not enough memory for the scaled image");
            return PIXBUF_DRAWING_FAILED;
        }
        decoded = scaled;
    }
    // As the raster path: a reduced image carries no resolution.
    if (x_dpi > 0 && y_dpi > 0 && width == (int)file_width && height == (int)file_height) {
        gdk_pixbuf_set_option(decoded, "x-dpi", std::to_string(x_dpi).c_str());
        gdk_pixbuf_set_option(decoded, "y-dpi", std::to_string(y_dpi).c_str());
    }
    *pixbuf = decoded;
    return PIXBUF_DRAWING_DONE;
}

}  // namespace

PixbufBytesKind ClassifyPixbufBytes(const uint8_t* bytes, size_t size, bool complete) {
    // Bitmaps only: still walked to the first bitmap, whose 24 bits the modules do not read.
    const bool bitmaps_only = BitmapsOnly();
    const WpgHeader header = ReadWpgHeader(bytes, size);
    if (!header.complete) return complete ? PIXBUF_BYTES_RASTER : PIXBUF_BYTES_UNDECIDED;
    if (header.signature != WPG_SIGNATURE_WPG || (header.version != 1 && header.version != 2) ||
        bytes[WPG_FILE_TYPE_AT] != WPG_FILE_TYPE_GRAPHICS) {
        return PIXBUF_BYTES_RASTER;
    }
    WpgWalk walk = StartWpgWalk(header);
    for (;;) {
        if (walk.offset >= size) return complete ? PIXBUF_BYTES_RASTER : PIXBUF_BYTES_UNDECIDED;
        const uint8_t* at = bytes + walk.offset;
        const size_t left = size - (size_t)walk.offset;
        // A version 2 record's type follows its class byte.
        const size_t type_at = walk.version == 2 ? 1 : 0;
        if (!bitmaps_only && left > type_at && DrawsObject(walk.version, at[type_at])) return PIXBUF_BYTES_DRAWING;
        switch (StepWpgWalk(&walk, at, left)) {
            case WPG_STEP_NEXT: continue;
            // A 24-bit bitmap is no raster for the modules: gathered whole for the drawing library.
            case WPG_STEP_BITMAP: return WpgWalkAtRgbBitmap(walk) ? PIXBUF_BYTES_DRAWING : PIXBUF_BYTES_RASTER;
            case WPG_STEP_END: return bitmaps_only ? PIXBUF_BYTES_RASTER : PIXBUF_BYTES_DRAWING;
            case WPG_STEP_SHORT: return complete ? PIXBUF_BYTES_RASTER : PIXBUF_BYTES_UNDECIDED;
        }
    }
}

PixbufDrawingResult RenderPixbufDrawing(const uint8_t* bytes, size_t size, PixbufSizeFunc size_func,
                                        void* user_data, GdkPixbuf** pixbuf, GError** error) {
    *pixbuf = nullptr;
    const PixbufDrawingResult rgb = RgbPixbuf(bytes, size, size_func, user_data, pixbuf, error);
    if (rgb != PIXBUF_DRAWING_RASTER || BitmapsOnly()) return rgb;
    wpgdraw_drawing* drawing = nullptr;
    char line[ERROR_LINE] = "";
    wpgdraw_status status = wpgdraw_open(bytes, size, &drawing, line, sizeof line);
    // Bitmaps alone, a refused drawing's first bitmap, or no WPG: as the library judges for every host.
    if (status == WPGDRAW_RASTER || status == WPGDRAW_NOT_WPG) return PIXBUF_DRAWING_RASTER;
    if (status != WPGDRAW_OK) {
        SetError(error, status == WPGDRAW_NO_MEMORY ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                 line[0] != '\0' ? line : wpgdraw_status_text(status));
        return PIXBUF_DRAWING_FAILED;
    }
    uint32_t page_width = 0, page_height = 0;
    status = wpgdraw_size_at_dpi(drawing, DRAWING_DPI, &page_width, &page_height);
    int width = (int)page_width, height = (int)page_height;
    if (status == WPGDRAW_OK && size_func != nullptr) size_func(&width, &height, user_data);
    std::string refusal;
    PixbufDrawingResult result = PIXBUF_DRAWING_FAILED;
    if (status != WPGDRAW_OK) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, wpgdraw_status_text(status));
    } else if (width <= 0 || height <= 0) {
        SetError(error, GDK_PIXBUF_ERROR_FAILED, "the application asked for no image");
    } else if (!WithinEnvironmentPixelLimit((uint64_t)width, (uint64_t)height, &refusal)) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, refusal);
    } else if ((*pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height)) == nullptr) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                 "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    } else {
        status = wpgdraw_render_rgba(drawing, (uint32_t)width, (uint32_t)height, gdk_pixbuf_get_pixels(*pixbuf),
                                     (size_t)gdk_pixbuf_get_rowstride(*pixbuf));
        if (status == WPGDRAW_OK) {
            result = PIXBUF_DRAWING_DONE;
        } else {
            g_object_unref(*pixbuf);
            *pixbuf = nullptr;
            SetError(error, status == WPGDRAW_NO_MEMORY || status == WPGDRAW_TOO_LARGE ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                                                                                  : GDK_PIXBUF_ERROR_FAILED,
                     wpgdraw_status_text(status));
        }
    }
    wpgdraw_free(drawing);
    return result;
}
