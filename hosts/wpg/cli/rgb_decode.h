// wpg decode of a file whose first bitmap is of 24 bits per pixel (platform/drawing/rgb_bitmap.h),
// on the raster path, as a file of palette bitmaps goes to the modules: its pixels as an RGB PNG
// at the bitmap's resolution, or as PPM. PGM and PBM refuse it: it is in color.
#ifndef WPG_HOSTS_WPG_CLI_RGB_DECODE_H
#define WPG_HOSTS_WPG_CLI_RGB_DECODE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "hosts/wpg/image/output_format.h"

struct RgbDecode {
    uint64_t max_pixels = 0;  // 0: no limit
    int threads = 1;          // compressing the PNG
};

// Writes output ("-" for standard output) in format; false when it failed, said on stderr.
bool DecodeRgbBitmapFile(const RgbDecode& how, const std::string& input, const uint8_t* bytes, size_t size,
                         const std::string& output, const OutputFormat& format);

#endif
