#include "drawing/wpg1_transform.h"

#include "drawing/byte_cursor.h"

// Object transform (2E): a u16 of flags, then one field per flag set, highest bit first:
//   bit   size  field
//   0010  2     u16, always 0, not read
//   0008  8     scale x, scale y (16.16): a, d
//   0004  8     shear terms (16.16): c (of y into x), then b (of x into y); a rotation sets both
//   0002  12    translation x, y: each a u16 fraction, then an s32 whole part: e, f
//   0001  8     two 16.16, always 0, not read
//   above 0010  never seen: size unknown
// Found on BORDERS-BUS (the STOP sign's text: scale 1.05, moved 9146, 1641 onto the sign) and
// BORDERS-BD_SIGN (a 19 degree rotation: c 0.32, b -0.32).
enum {
    TRANSFORM_FIRST = 0x0010,
    TRANSFORM_SCALE = 0x0008,
    TRANSFORM_SHEAR = 0x0004,
    TRANSFORM_TRANSLATE = 0x0002,
    TRANSFORM_LAST = 0x0001,
    TRANSFORM_KNOWN = 0x001F,
};

namespace {

double Fixed16(ByteCursor* c) { return CursorS32(c) / 65536.0; }

double Fixed48(ByteCursor* c) {
    const double fraction = CursorU16(c) / 65536.0;
    return CursorS32(c) + fraction;
}

}  // namespace

bool Wpg1ReadTransform(const uint8_t* payload, size_t size, DrawTransform* m) {
    ByteCursor c = MakeCursor(payload, size);
    const uint16_t flags = CursorU16(&c);
    if (!c.ok || (flags & ~TRANSFORM_KNOWN) != 0) return false;
    DrawTransform t;
    if (flags & TRANSFORM_FIRST) CursorSkip(&c, 2);
    if (flags & TRANSFORM_SCALE) {
        t.a = Fixed16(&c);
        t.d = Fixed16(&c);
    }
    if (flags & TRANSFORM_SHEAR) {
        t.c = Fixed16(&c);
        t.b = Fixed16(&c);
    }
    if (flags & TRANSFORM_TRANSLATE) {
        t.e = Fixed48(&c);
        t.f = Fixed48(&c);
    }
    if (flags & TRANSFORM_LAST) CursorSkip(&c, 8);
    if (!c.ok) return false;
    *m = t;
    return true;
}
