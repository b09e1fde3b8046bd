// WPG 2 files for tests, assembled record by record, with a run-length encoder that uses every
// code, and the byte-at-a-time reference of the second module's row decode that its chunked
// decoder must equal.
#ifndef WPG_TESTS_WPG2_FILE_BUILDER_H
#define WPG_TESTS_WPG2_FILE_BUILDER_H

#include <stdint.h>

#include <array>
#include <vector>

#include "tests/support/hex_bytes.h"

namespace wpgtest {

// Color_Palette and Bitmap_Data record types, and depth codes by bits per pixel.
enum : uint8_t { WPG2_PALETTE = 0x0C, WPG2_BITMAP_DATA = 0x0E, WPG2_BITMAP = 0x1B };
uint8_t Wpg2DepthCode(int bits);  // 1, 2, 4, 8 -> 1, 2, 3, 4
size_t Wpg2RowBytes(int width, int bits);

struct Wpg2Builder {
    Bytes bytes;
    // The header; a first record past 16 makes a longer header of zero bytes, as some writers do.
    explicit Wpg2Builder(uint32_t first_record = 16);
    Wpg2Builder& Raw(const Bytes& more);
    // A record; the extension and length fields take the given form: 1, 3, 5 bytes, 0 the shortest.
    Wpg2Builder& Record(uint8_t type, const Bytes& payload, uint32_t extension = 0, int length_form = 0,
                        int extension_form = 0, uint8_t record_class = 4);
    Wpg2Builder& Start(uint16_t width, uint16_t height);
    Wpg2Builder& Palette(uint16_t first, const std::vector<std::array<uint8_t, 3>>& colors);
    // The object record placing a bitmap: flags, rectangle, then the resolution last.
    Wpg2Builder& Bitmap(uint16_t x_res, uint16_t y_res, uint16_t width = 0, uint16_t height = 0);
    Wpg2Builder& BitmapData(uint16_t width, uint16_t height, uint8_t depth_code, uint8_t compression,
                            const Bytes& row_data, int length_form = 0);
    Wpg2Builder& End();
};

// Rows of equal length as run-length data: repeat-row codes for rows equal to the one above,
// an XOR code for a row that differs from it in a quarter of its bytes or fewer (the row then
// goes as its XOR with the one above), and within a row runs of 2 or more (zeros and ones
// codes for 00 and FF, a repeat-run code for a run of the last run's byte), literals between.
// No code runs on into the next row.
Bytes Wpg2EncodeRows(const std::vector<Bytes>& rows);

// The decode, one byte at a time, exactly as the codes are defined: the rows as delivered at
// the file's depth (the first kept_rows of them; row_count counts them all), and the result
// (1 or -9) after the rows decoded.
struct Wpg2Decoded {
    std::vector<Bytes> rows;
    size_t row_count = 0;
    int32_t result = 1;
};
Wpg2Decoded ReferenceWpg2Decode(const Bytes& data, size_t stride, size_t height, int compression,
                                size_t kept_rows = SIZE_MAX);

// A 2-bit row as the module delivers it: each pixel a 4-bit one of the same index.
Bytes WidenTwoBitRow(const Bytes& packed, int width);

}  // namespace wpgtest

#endif
