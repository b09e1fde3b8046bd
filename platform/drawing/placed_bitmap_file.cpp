#include "platform/drawing/placed_bitmap.h"

#include "drawing/byte_cursor.h"

namespace {

// Record types the built file keeps. Version 1: start, color map, and the bitmap data of
// either record; version 2: start, color palette, the bitmap object that places its data
// (only the last before it), and the bitmap data.
enum {
    V1_START = 0x0F, V1_COLOR_MAP = 0x0E, V1_BITMAP = 0x0B, V1_PLACED_BITMAP = 0x14, V1_END = 0x10,
    V2_START = 0x01, V2_PALETTE = 0x0C, V2_BITMAP = 0x1B, V2_BITMAP_DATA = 0x0E, V2_END = 0x02,
};
// Header: FF 57 50 43, the first record's offset (4 bytes), product, file type, version ...
enum { HEADER_SIZE = 16, HEADER_FIRST_RECORD = 4 };

void Append(std::vector<uint8_t>* to, const uint8_t* bytes, size_t from, size_t end) {
    to->insert(to->end(), bytes + from, bytes + end);
}

}  // namespace

bool PlacedBitmapFile(const uint8_t* bytes, size_t size, int version, const DrawBitmap& bitmap,
                      std::vector<uint8_t>* file, std::string* why) {
    file->clear();
    if (size < HEADER_SIZE) return *why = "the file is shorter than its header", false;
    Append(file, bytes, 0, HEADER_SIZE);
    (*file)[HEADER_FIRST_RECORD] = HEADER_SIZE;  // records follow the header straight away
    (*file)[HEADER_FIRST_RECORD + 1] = (*file)[HEADER_FIRST_RECORD + 2] = (*file)[HEADER_FIRST_RECORD + 3] = 0;
    ByteCursor c = MakeCursor(bytes, size);
    size_t first = HEADER_SIZE;
    if (version == 2) {
        CursorSeek(&c, HEADER_FIRST_RECORD);
        first = CursorU32(&c);
    }
    CursorSeek(&c, first);
    size_t placement_start = 0, placement_end = 0;  // version 2: the last bitmap object seen
    while (c.ok && CursorLeft(c) > 0) {
        const size_t start = c.pos;
        uint8_t type;
        if (version == 1) {
            type = CursorU8(&c);
        } else {
            CursorU8(&c);  // class
            type = CursorU8(&c);
            CursorVariable(&c);  // extension
        }
        const uint32_t length = CursorVariable(&c);
        CursorSkip(&c, length);
        if (!c.ok) break;
        const size_t end = c.pos;
        if (version == 1) {
            if (type == V1_END) break;
            if (type == V1_START || type == V1_COLOR_MAP) Append(file, bytes, start, end);
            if ((type == V1_BITMAP || type == V1_PLACED_BITMAP) && start >= bitmap.record_offset) {
                Append(file, bytes, start, end);
                file->insert(file->end(), {V1_END, 0x00});
                return true;
            }
        } else {
            if (type == V2_END) break;
            if (type == V2_START || type == V2_PALETTE) Append(file, bytes, start, end);
            if (type == V2_BITMAP) placement_start = start, placement_end = end;
            if (type == V2_BITMAP_DATA && start >= bitmap.record_offset) {
                if (placement_end > placement_start) Append(file, bytes, placement_start, placement_end);
                Append(file, bytes, start, end);
                file->insert(file->end(), {0x10, V2_END, 0x00, 0x00});
                return true;
            }
        }
    }
    *why = "its bitmap data record is missing or cut short";
    return false;
}

