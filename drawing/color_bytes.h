// The 4-byte color both WPG versions write: red, green, blue, then transparency (0 opaque),
// read through the bounded cursor.
#ifndef WPG_DRAWING_COLOR_BYTES_H
#define WPG_DRAWING_COLOR_BYTES_H

#include "drawing/byte_cursor.h"
#include "drawing/drawing_model.h"

static inline DrawColor CursorColor(ByteCursor* c) {
    DrawColor color;
    color.red = CursorU8(c);
    color.green = CursorU8(c);
    color.blue = CursorU8(c);
    color.alpha = (uint8_t)(255 - CursorU8(c));
    return color;
}

#endif
