// A 24-bit bitmap as an RGB PNG (rgb_bitmap.h), apart from the decode so that the fuzz target
// of the drawing side links no PNG writer.
#include "platform/drawing/rgb_bitmap.h"

#include "hosts/wpg/image/png_out.h"
#include "platform/host/pixel_limit.h"

namespace {

struct PngRows {
    PngOutput png;
    BufferedWriter* writer = nullptr;
    std::string* why = nullptr;
};

bool TakePngRow(void* context, uint32_t row_index, const uint8_t* row) {
    PngRows* rows = (PngRows*)context;
    (void)row_index;  // rows come top first, one each
    if (rows->png.Row(row)) return true;
    if (!rows->writer->failed()) *rows->why = "PNG writer: " + rows->png.error();
    return false;
}

}  // namespace

bool WriteRgbBitmapPng(const uint8_t* bytes, size_t size, uint64_t max_pixels, int threads, BufferedWriter* writer,
                       std::string* why) {
    RgbBitmapSize found;
    if (!FindRgbBitmap(bytes, size, &found) || found.width == 0 || found.height == 0 ||
        !WithinPixelLimit(max_pixels, found.width, found.height, why)) {
        // The decode's own checks say why, before any row.
        RgbBitmap none;
        return DecodeRgbBitmap(bytes, size, max_pixels, &none, why), false;
    }
    PngRows rows;
    rows.writer = writer;
    rows.why = why;
    PngPicture picture;
    picture.width = (int32_t)found.width;
    picture.height = (int32_t)found.height;
    picture.channels = 3;
    picture.x_dpi = (int32_t)found.x_dpi;
    picture.y_dpi = (int32_t)found.y_dpi;
    picture.threads = threads;
    if (!rows.png.Start(writer, picture)) {
        if (!writer->failed()) *why = "PNG writer: " + rows.png.error();
        return false;
    }
    if (!DecodeRgbRows(bytes, size, max_pixels, &found, TakePngRow, &rows, why)) return false;
    if (rows.png.End()) return true;
    if (!writer->failed()) *why = "PNG writer: " + rows.png.error();
    return false;
}
