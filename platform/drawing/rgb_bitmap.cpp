#include "platform/drawing/rgb_bitmap.h"

#include <string.h>

#include "drawing/byte_cursor.h"
#include "format/wpg_records.h"
#include "modules/wpg2/row_decoder.h"
#include "platform/host/pixel_limit.h"
#include "wpgfilter/result_codes.h"

namespace {

// Version 2 record types the decode reads: the Bitmap record that places the data (its last four
// bytes are the resolution, 16 bits each) and the bitmap data (width, height, depth code,
// compression, then the rows).
enum { V2_BITMAP = 0x1B, V2_BITMAP_DATA = 0x0E, V2_END = 0x02 };
enum { BITMAP_FIELDS = 6, RESOLUTION_BYTES = 4, RGB_BYTES = 3 };
enum { COMPRESSION_NONE = 0, COMPRESSION_RUN_LENGTH = 1 };

struct DataRecord {
    uint32_t width = 0, height = 0, depth_code = 0, compression = 0;
    const uint8_t* rows = nullptr;
    size_t row_bytes = 0;
    uint16_t x_dpi = 0, y_dpi = 0;
};

// Walks the records to the first bitmap data record; false when none is whole before the end.
bool FindDataRecord(const uint8_t* bytes, size_t size, DataRecord* record) {
    const WpgHeader header = ReadWpgHeader(bytes, size);
    if (header.signature != WPG_SIGNATURE_WPG || !header.complete || header.version != 2 ||
        header.first_record < 16 || header.first_record > size) {
        return false;
    }
    ByteCursor c = MakeCursor(bytes, size);
    CursorSeek(&c, (size_t)header.first_record);
    while (c.ok && CursorLeft(c) > 0) {
        CursorU8(&c);  // class
        const uint8_t type = CursorU8(&c);
        CursorVariable(&c);  // extension
        const uint32_t length = CursorVariable(&c);
        ByteCursor payload = CursorSub(&c, length);
        if (!c.ok || type == V2_END) return false;
        if (type == V2_BITMAP && length >= RESOLUTION_BYTES) {
            CursorSeek(&payload, length - RESOLUTION_BYTES);
            record->x_dpi = CursorU16(&payload);
            record->y_dpi = CursorU16(&payload);
        }
        if (type == V2_BITMAP_DATA) {
            if (length < BITMAP_FIELDS) return false;
            record->width = CursorU16(&payload);
            record->height = CursorU16(&payload);
            record->depth_code = CursorU8(&payload);
            record->compression = CursorU8(&payload);
            record->rows = payload.bytes + payload.pos;
            record->row_bytes = CursorLeft(payload);
            return true;
        }
    }
    return false;
}

struct RowsTo {
    RgbRowSink sink;
    void* context;
    const uint8_t* row;
    bool stopped;
};

int32_t HandRow(const void* context, uint32_t row_index) {
    RowsTo* to = (RowsTo*)context;
    if (to->sink(to->context, row_index, to->row)) return RESULT_SUCCESS;
    to->stopped = true;
    return RESULT_BAD_FILE;
}

bool KeepRow(void* context, uint32_t row_index, const uint8_t* row) {
    RgbBitmap* bitmap = (RgbBitmap*)context;
    const size_t stride = (size_t)bitmap->width * RGB_BYTES;
    memcpy(bitmap->pixels.data() + row_index * stride, row, stride);
    return true;
}

}  // namespace

bool HoldsRgbBitmap(const uint8_t* bytes, size_t size) {
    WpgWalk walk;
    return WalkWpgBytes(bytes, size, &walk) == WPG_STEP_BITMAP && WpgWalkAtRgbBitmap(walk);
}

bool FindRgbBitmap(const uint8_t* bytes, size_t size, RgbBitmapSize* found) {
    DataRecord record;
    if (!FindDataRecord(bytes, size, &record) || record.depth_code != WPG2_DEPTH_CODE_RGB) return false;
    found->width = record.width;
    found->height = record.height;
    found->x_dpi = record.x_dpi;
    found->y_dpi = record.y_dpi;
    found->compression = record.compression;
    return true;
}

bool DecodeRgbRows(const uint8_t* bytes, size_t size, uint64_t max_pixels, RgbBitmapSize* found, RgbRowSink sink,
                   void* context, std::string* why) {
    DataRecord record;
    if (!FindDataRecord(bytes, size, &record)) return *why = "its bitmap data record is missing or cut short", false;
    if (record.depth_code != WPG2_DEPTH_CODE_RGB) return *why = "its bitmap is not of 24 bits per pixel", false;
    if (record.compression != COMPRESSION_NONE && record.compression != COMPRESSION_RUN_LENGTH) {
        return *why = "its bitmap's compression " + std::to_string(record.compression) + " is not known", false;
    }
    if (record.width == 0 || record.height == 0) return *why = "the bitmap has no pixels", false;
    if (!WithinPixelLimit(max_pixels, record.width, record.height, why)) return false;
    // Plain rows must all be there: a short record fails before any row is handed on.
    const uint64_t stride = (uint64_t)record.width * RGB_BYTES;  // at most 196605: one row fits 32 bits
    if (record.compression == COMPRESSION_NONE && record.row_bytes < stride * record.height) {
        return *why = "its row data runs out or holds a code out of place (result -9)", false;
    }
    FindRgbBitmap(bytes, size, found);
    std::vector<uint8_t> row((size_t)stride, 0);  // the one row buffer; the row above the first is all 00
    // The whole record is in memory: one buffer that never refills (nothing is left to bring).
    Wpg2RowData in;
    in.handle = -1;
    in.bytes = const_cast<uint8_t*>(record.rows);  // the decoder only reads its input
    in.size = record.row_bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)record.row_bytes;
    in.position = 0;
    in.valid = in.size;
    in.left = 0;
    RowsTo to = {sink, context, row.data(), false};
    const int32_t result = DecodeWpg2Rows(&in, row.data(), (uint32_t)stride, record.height, record.compression, HandRow, &to);
    if (to.stopped) return false;  // the sink said why
    if (result != RESULT_SUCCESS) {
        return *why = "its row data runs out or holds a code out of place (result " + std::to_string(result) + ")", false;
    }
    return true;
}

bool DecodeRgbBitmap(const uint8_t* bytes, size_t size, uint64_t max_pixels, RgbBitmap* bitmap, std::string* why) {
    RgbBitmapSize found;
    if (!FindRgbBitmap(bytes, size, &found)) {
        // The same checks in the same order say why.
        return DecodeRgbRows(bytes, size, max_pixels, &found, KeepRow, bitmap, why), false;
    }
    if (found.width == 0 || found.height == 0 || !WithinPixelLimit(max_pixels, found.width, found.height, why)) {
        return DecodeRgbRows(bytes, size, max_pixels, &found, KeepRow, bitmap, why), false;
    }
    bitmap->width = (int32_t)found.width;
    bitmap->height = (int32_t)found.height;
    bitmap->x_dpi = (int32_t)found.x_dpi;
    bitmap->y_dpi = (int32_t)found.y_dpi;
    bitmap->pixels.assign((size_t)found.width * found.height * RGB_BYTES, 0);
    if (DecodeRgbRows(bytes, size, max_pixels, &found, KeepRow, bitmap, why)) return true;
    bitmap->pixels.clear();
    return false;
}
