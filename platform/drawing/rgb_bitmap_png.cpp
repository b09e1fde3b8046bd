// A 24-bit bitmap as an RGB PNG (rgb_bitmap.h), apart from the decode so that the fuzz target
// of the drawing side links no PNG writer.
#include "platform/drawing/rgb_bitmap.h"

#include "hosts/wpg/image/png_out.h"

bool WriteRgbBitmapPng(const RgbBitmap& bitmap, int threads, BufferedWriter* writer, std::string* why) {
    PngOutput png;
    PngPicture picture;
    picture.width = bitmap.width;
    picture.height = bitmap.height;
    picture.channels = 3;
    picture.x_dpi = bitmap.x_dpi;
    picture.y_dpi = bitmap.y_dpi;
    picture.threads = threads;
    const size_t stride = (size_t)bitmap.width * 3;
    bool ok = png.Start(writer, picture);
    for (int32_t y = 0; ok && y < bitmap.height; ++y) ok = png.Row(bitmap.pixels.data() + (size_t)y * stride);
    ok = ok && png.End();
    if (!ok && !writer->failed()) *why = "PNG writer: " + png.error();
    return ok;
}
