#include "drawing/read_drawing.h"

#include <new>

#include "drawing/byte_cursor.h"

// Header, 16 bytes, alike in both versions:
//   offset  size  field
//   0       4     FF 57 50 43
//   4       4     offset of the first record
//   8       1     product type, 01
//   9       1     file type, 16h
//   10      1     major version: 1 or 2
//   11      1     minor version
//   12      4     encryption key, reserved
enum {
    DRAWING_HEADER_SIZE = 16,
    DRAWING_PRODUCT_TYPE = 0x01,
    DRAWING_FILE_TYPE = 0x16,
};

namespace {

// The major version the header names, or 0 when the bytes are no WPG header.
int HeaderVersion(const uint8_t* bytes, size_t size) {
    ByteCursor c = MakeCursor(bytes, size);
    const uint32_t signature = CursorU32(&c);
    CursorU32(&c);
    const uint8_t product = CursorU8(&c);
    const uint8_t file_type = CursorU8(&c);
    const uint8_t major = CursorU8(&c);
    if (!c.ok || size < DRAWING_HEADER_SIZE || signature != 0x435057FFu) return 0;
    if (product != DRAWING_PRODUCT_TYPE || file_type != DRAWING_FILE_TYPE) return 0;
    return major;
}

}  // namespace

bool ReadDrawing(const uint8_t* bytes, size_t size, const DrawingLimits& limits, Drawing* out,
                 std::string* error) {
    // The model's vectors are the only allocations: a file too big for memory is refused, never thrown.
    try {
        *out = Drawing();
        switch (HeaderVersion(bytes, size)) {
            case 1: return ReadWpg1Drawing(bytes, size, limits, out, error);
            case 2: return ReadWpg2Drawing(bytes, size, limits, out, error);
            case 0: *error = "not a WPG file"; return false;
            default: *error = "a WPG version other than 1 or 2"; return false;
        }
    } catch (const std::bad_alloc&) {
        *out = Drawing();
        *error = "out of memory reading the drawing";
        return false;
    }
}
