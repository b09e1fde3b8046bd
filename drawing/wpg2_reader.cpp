#include "drawing/byte_cursor.h"
#include "drawing/read_drawing.h"

bool ReadWpg2Drawing(const uint8_t* bytes, size_t size, const DrawingLimits&, Drawing* out,
                     std::string* error) {
    *out = Drawing();
    out->version = 2;
    (void)bytes;
    (void)size;
    *error = "WPG 2 drawings are not read yet";
    return false;
}
