// A WPG 2 bitmap of 24 bits per pixel, decoded on the host side. The filter modules hand their
// hosts palette rows of at most 8 bits, so these are decoded here, over the bytes in memory, by
// the second module's own row decoder (the same codes at an element size of 3).
//
// Contract: the file's first bitmap data record, of depth code 8 (a pixel is 3 bytes: red,
// green, blue), uncompressed or run length. Rows come out top first, as the file holds them.
// The resolution is the one the last Bitmap record before the data states (0 without one).
// Nothing is allocated before the size is checked against the pixel limit.
#ifndef WPG_PLATFORM_DRAWING_RGB_BITMAP_H
#define WPG_PLATFORM_DRAWING_RGB_BITMAP_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct RgbBitmap {
    int32_t width = 0, height = 0;
    int32_t x_dpi = 0, y_dpi = 0;
    std::vector<uint8_t> pixels;  // height rows of width * 3 bytes
};

// Whether bytes are a WPG 2 file whose first bitmap is of 24 bits per pixel.
bool HoldsRgbBitmap(const uint8_t* bytes, size_t size);

// Its size and resolution, without decoding it; false for any other file, or one whose bitmap
// data record is cut short.
struct RgbBitmapSize {
    uint32_t width = 0, height = 0, x_dpi = 0, y_dpi = 0;
    uint32_t compression = 0;  // 0 none, 1 run length, or as the file states it
};
bool FindRgbBitmap(const uint8_t* bytes, size_t size, RgbBitmapSize* found);

// Decodes that bitmap; false with *why (one line), also for one over max_pixels (0: no limit).
bool DecodeRgbBitmap(const uint8_t* bytes, size_t size, uint64_t max_pixels, RgbBitmap* bitmap, std::string* why);

// Writes it as an RGB PNG at its resolution, compressed on threads; false with *why unless the
// writer failed.
class BufferedWriter;
bool WriteRgbBitmapPng(const RgbBitmap& bitmap, int threads, BufferedWriter* writer, std::string* why);

#endif
