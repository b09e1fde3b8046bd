// PNG input of wpg encode: a PNG file opened with libpng and read a row at a time, its rows
// as palette indices (one byte each), gray, gray and alpha, RGB or RGBA, 8 bits per sample,
// with its resolution from pHYs and a palette's colors composited onto white.
//
// Hostile files are bounded before anything large is allocated: the size IHDR declares must
// fit a WPG (65535 x 65535) before libpng reads it, and HoldsDeclaredImage tells whether it is
// image data the file's bytes can hold at deflate's densest; only the chunks the conversion
// uses are read (the others are skipped without a buffer); an interlaced image is read pass by
// pass into one byte per pixel.
#ifndef WPG_HOSTS_WPG_PNG_IN_H
#define WPG_HOSTS_WPG_PNG_IN_H

#include <png.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/save_colors.h"

// The start of every PNG: the signature, then IHDR's length, type and data.
enum {
    PNG_SIGNATURE_BYTES = 8,
    PNG_IHDR_TYPE = 12,    // "IHDR"
    PNG_IHDR_WIDTH = 16,
    PNG_IHDR_HEIGHT = 20,
    PNG_IHDR_DEPTH = 24,
    PNG_IHDR_COLOR_TYPE = 25,
    PNG_HEAD_BYTES = 26    // read before libpng sees the file
};
// The most a WPG bitmap holds each way, and deflate's densest: 258 bytes from two bits.
enum { PNG_MAX_SIDE = 65535, DEFLATE_MAX_RATIO = 1032 };

// An open PNG and where its reading stands.
struct PngSource {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    bool ended_early = false;  // the file ran out before libpng had what it needed
    uint64_t file_size = 0;    // 0 when not a regular file
    uint8_t head[PNG_HEAD_BYTES];
    size_t head_read = 0;      // of head, handed to libpng
    uint32_t width = 0, height = 0;
    int color_type = 0, bit_depth = 0;
    bool interlaced = false;
    int channels = 0;
    size_t row_bytes = 0;
    std::vector<uint8_t> row;
    std::unique_ptr<uint8_t[]> indices;  // interlaced only: a byte per pixel, as SetIndices made them
    uint32_t next_row = 0;
    int32_t x_dpi = 0, y_dpi = 0;
    std::vector<uint32_t> palette;       // palette images: colors, composited onto white
    std::vector<uint8_t> palette_alpha;  // their alpha (255 when opaque)

    ~PngSource() { Close(); }
    void Close() {
        if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
        if (file != nullptr) fclose(file);
        png = nullptr;
        info = nullptr;
        file = nullptr;
    }
};

// Opens path and reads its header chunks, the transforms set; false with *failure in words.
bool OpenPng(PngSource* s, const std::string& path, std::string* failure);
// The next row after the transforms, or nullptr (s->error says why). Interlaced images: the
// next row of the byte-per-pixel indices, once ReadIndices has made them.
const uint8_t* NextRow(PngSource* s);
// Whether the file's bytes can hold the image its header declares; else false with *failure.
bool HoldsDeclaredImage(const PngSource& s, std::string* failure);
// Whether the file can be opened and read again from the top: a regular file can; a FIFO or a
// device gives its bytes once.
inline bool CanReadTwice(const PngSource& s) { return s.file_size != 0; }
// Why reading stopped, in words.
std::string ReadFailure(const PngSource& s);

// Interlaced images: every pass row as libpng gives it (pixels at x0, x0 + dx, ...) of image
// row y; false when the visitor or libpng stops.
typedef bool (*PassRowVisitor)(void* context, const uint8_t* row, uint32_t count, uint32_t y,
                               uint32_t x0, uint32_t dx);
bool ReadPasses(PngSource* s, PassRowVisitor visit, void* context);
// Interlaced images: room for a byte per pixel; false with *failure when it cannot be had.
bool AllocateIndices(PngSource* s, std::string* failure);

// The color of pixel x of a transformed row as 0xRRGGBB, alpha composited onto white.
inline uint32_t ColorAt(const PngSource& s, const uint8_t* row, uint32_t x, bool* translucent) {
    switch (s.channels) {
        case 1: {
            if (s.color_type == PNG_COLOR_TYPE_PALETTE) {
                uint8_t index = row[x];
                return index < s.palette.size() ? s.palette[index] : kBlack;
            }
            uint32_t g = row[x];
            return g << 16 | g << 8 | g;
        }
        case 2: {
            uint8_t a = row[2 * x + 1];
            if (a != 255) *translucent = true;
            uint32_t g = OverWhite(row[2 * x], a);
            return g << 16 | g << 8 | g;
        }
        case 3: return (uint32_t)row[3 * x] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x + 2];
        default: {
            const uint8_t* p = row + 4 * x;
            if (p[3] != 255) *translucent = true;
            return (uint32_t)OverWhite(p[0], p[3]) << 16 | (uint32_t)OverWhite(p[1], p[3]) << 8 |
                   OverWhite(p[2], p[3]);
        }
    }
}

#endif
