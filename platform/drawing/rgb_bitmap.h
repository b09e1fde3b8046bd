// A WPG 2 bitmap of 24 bits per pixel, decoded on the host side. The filter modules hand their
// hosts palette rows of at most 8 bits, so these are decoded here, over the bytes in memory, by
// the second module's own row decoder (the same codes at an element size of 3).
//
// Contract: the file's first bitmap data record, of depth code 8 (a pixel is 3 bytes: red,
// green, blue), uncompressed or run length. Rows come out top first, as the file holds them.
// The resolution is the one the last Bitmap record before the data states (0 without one).
// Nothing is allocated before the size is checked against the pixel limit; the row decode
// allocates one row.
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

// Takes row row_index (width * 3 bytes, valid during the call); false stops the decode, with
// *why said by the sink's owner.
typedef bool (*RgbRowSink)(void* context, uint32_t row_index, const uint8_t* row);

// Decodes that bitmap row by row into sink, in one row buffer: nothing the size of the image is
// allocated, so a few bytes that declare a large bitmap cost one row. *found is set before the
// first row. False with *why (one line) for a bitmap it cannot read or over max_pixels (0: no
// limit); rows may have been handed on before codes ran out.
bool DecodeRgbRows(const uint8_t* bytes, size_t size, uint64_t max_pixels, RgbBitmapSize* found, RgbRowSink sink,
                   void* context, std::string* why);

// The whole bitmap in memory, for a renderer that draws pixels; false with *why as above.
bool DecodeRgbBitmap(const uint8_t* bytes, size_t size, uint64_t max_pixels, RgbBitmap* bitmap, std::string* why);

// Writes the rows of a bitmap the size of found as an RGB PNG at its resolution, compressed on
// threads, straight from the decode; false with *why unless the writer failed.
class BufferedWriter;
bool WriteRgbBitmapPng(const uint8_t* bytes, size_t size, uint64_t max_pixels, int threads, BufferedWriter* writer,
                       std::string* why);

#endif
