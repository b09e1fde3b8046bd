// Helpers the second module's tests share: its entry points, images at every depth, their WPG 2 files in either
// compression, the rows a load must deliver, and the colors a delivered row stands for.
#ifndef WPG_TESTS_WPG2_UTIL_H
#define WPG_TESTS_WPG2_UTIL_H

#include <stdint.h>
#include <stdlib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wpgfilter/exports.h"
#include "wpgfilter/host_records.h"
#include "wpgfilter/result_codes.h"
#include "platform/host/host_bitmap.h"
#include "tests/support/entry_points.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/loads_and_saves.h"
#include "tests/support/recording_host.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/wpg2_file_builder.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg2/image_loader.h"
#include "modules/wpg2/info_query.h"

namespace wpg2test {

using wpgtest::Bytes;
using Colors = std::vector<std::array<uint8_t, 3>>;

// This program links the second module's exports.cpp: fltInfo and fltLoad are its own, as a
// host that loaded it finds them, and it has no fltSave.
inline const wpgtest::ModuleEntryPoints& Wpg2EntryPoints() {
    static const wpgtest::ModuleEntryPoints entry_points = {fltInfo, fltLoad, nullptr};
    return entry_points;
}

// LoadFile through the second module's entry points.
inline wpgtest::LoadOutcome LoadWpg2(const Bytes& file, const wpgtest::LoadSetup& setup = wpgtest::LoadSetup()) {
    return wpgtest::LoadFile(file, setup, Wpg2EntryPoints());
}

// An image at the file's depth: rows of Wpg2RowBytes bytes, top row first.
struct Picture {
    int width = 0, height = 0, bits = 8;
    std::vector<Bytes> rows;
};

// Rows with runs of every kind, literals, rows equal to the one above and rows that differ
// from it in one byte, so that the encoder uses every code.
inline Picture MakePicture(int width, int height, int bits) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    const size_t stride = wpgtest::Wpg2RowBytes(width, bits);
    for (int y = 0; y < height; ++y) {
        Bytes row(stride);
        for (size_t x = 0; x < stride; ++x) {
            switch (y % 5) {
                case 0: row[x] = (uint8_t)(x * 37 + y); break;            // literal
                case 1: row[x] = x < stride / 2 ? 0x00 : 0xFF; break;     // zeros, ones
                case 2: row[x] = (uint8_t)(0x40 + (x / 7) * 3); break;    // runs
                default: row[x] = picture.rows.back()[x]; break;         // repeats
            }
        }
        if (y % 5 == 4 && stride > 2) row[1] ^= 0x21;  // XOR against the row above
        picture.rows.push_back(row);
    }
    return picture;
}

// Distinct colors for every entry.
inline Colors MakeColors(size_t count) {
    Colors colors;
    for (size_t i = 0; i < count; ++i) colors.push_back({(uint8_t)(i * 7 + 1), (uint8_t)(255 - i), (uint8_t)(i * 3)});
    return colors;
}

inline Bytes RowData(const Picture& picture, int compression) {
    if (compression == 1) return wpgtest::Wpg2EncodeRows(picture.rows);
    Bytes data;
    for (const Bytes& row : picture.rows) data.insert(data.end(), row.begin(), row.end());
    return data;
}

// Start, a palette of 2^bits entries unless told otherwise, the Bitmap record, the data, End.
inline Bytes PictureFile(const Picture& picture, int compression, bool with_palette = true,
                         uint16_t x_res = 300, uint16_t y_res = 150) {
    wpgtest::Wpg2Builder file;
    file.Start((uint16_t)picture.width, (uint16_t)picture.height);
    if (with_palette) file.Palette(0, MakeColors((size_t)1 << picture.bits));
    file.Bitmap(x_res, y_res, (uint16_t)picture.width, (uint16_t)picture.height);
    file.BitmapData((uint16_t)picture.width, (uint16_t)picture.height, wpgtest::Wpg2DepthCode(picture.bits),
                    (uint8_t)compression, RowData(picture, compression));
    return file.End().bytes;
}

// The rows a load delivers: the picture's, 2-bit rows widened to 4.
inline std::vector<Bytes> DeliveredRows(const Picture& picture) {
    if (picture.bits != 2) return picture.rows;
    std::vector<Bytes> rows;
    for (const Bytes& row : picture.rows) rows.push_back(wpgtest::WidenTwoBitRow(row, picture.width));
    return rows;
}

inline std::vector<Bytes> RowsOf(const wpgtest::LoadOutcome& outcome) {
    std::vector<Bytes> rows;
    for (const wpgtest::Delivery& delivery : outcome.deliveries) rows.push_back(delivery.row);
    return rows;
}

// Red, green, blue of every pixel of the delivered rows through the installed palette.
inline Bytes RgbPixels(const wpgtest::LoadOutcome& outcome, int width, int delivered_bits) {
    Bytes rgb;
    for (const wpgtest::Delivery& delivery : outcome.deliveries) {
        for (int x = 0; x < width; ++x) {
            uint32_t index;
            if (delivered_bits == 8) index = delivery.row[(size_t)x];
            else if (delivered_bits == 4) index = (delivery.row[(size_t)x / 2] >> (x % 2 ? 0 : 4)) & 15;
            else index = (delivery.row[(size_t)x / 8] >> (7 - x % 8)) & 1;
            const size_t at = 4 * (size_t)index;
            for (int channel : {2, 1, 0}) rgb.push_back(at + 3 < outcome.palette.size() ? outcome.palette[at + channel] : 0);
        }
    }
    return rgb;
}

// A file's bytes; empty when it is not there (as a shared sample is where ../shared is absent).
inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline uint64_t Fnv1a(const Bytes& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

}  // namespace wpg2test

#endif
