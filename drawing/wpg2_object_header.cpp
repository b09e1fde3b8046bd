#include "drawing/wpg2_object_header.h"

#include <math.h>

#include "drawing/wpg2_layout.h"
#include "drawing/wpg2_records.h"

namespace {

bool ReadHeader(ByteCursor* payload, bool rotation_holds_matrix, Wpg2ObjectHeader* header) {
    *header = Wpg2ObjectHeader();
    uint16_t flags = CursorU16(payload);
    header->flags = flags;
    if (flags & WPG2_OBJECT_ID) Wpg2ObjectId(payload);
    double angle = 0;
    if (flags & WPG2_OBJECT_ROTATE && rotation_holds_matrix) {
        // The matrix after the angle has the turn in it already.
        Wpg2Fixed(payload);
        flags |= WPG2_OBJECT_SCALE | WPG2_OBJECT_SKEW;
    } else if (flags & WPG2_OBJECT_ROTATE) {
        angle = Wpg2Fixed(payload);
        CursorSkip(payload, WPG2_ROTATE_SIZE - 4);
    }
    // Scale and skew are the matrix's diagonal and its other two terms: a rotation is often
    // stored there alone, with a scale of zero.
    DrawTransform matrix;
    if (flags & WPG2_OBJECT_SCALE) {
        matrix.a = Wpg2Fixed(payload);
        matrix.d = Wpg2Fixed(payload);
    }
    if (flags & WPG2_OBJECT_SKEW) {
        matrix.c = Wpg2Fixed(payload);
        matrix.b = Wpg2Fixed(payload);
    }
    if (flags & WPG2_OBJECT_TRANSLATE) {
        matrix.e = Wpg2Translation(payload);
        matrix.f = Wpg2Translation(payload);
    }
    if (flags & WPG2_OBJECT_TAPER) return false;
    if (!payload->ok) return false;
    if (angle != 0) {
        // The rotation turns the scaled and skewed object about its own origin, before the move.
        // The rotated objects seen all carry one negative scale, and lie on their page (the
        // rotated circle that ends a dotted rule, a staircase in a page's corner) only with both
        // taken as positive.
        matrix.a = fabs(matrix.a);
        matrix.d = fabs(matrix.d);
        const double radians = angle * (3.14159265358979323846 / 180.0);
        DrawTransform rotation;
        rotation.a = cos(radians);
        rotation.b = sin(radians);
        rotation.c = -rotation.b;
        rotation.d = rotation.a;
        DrawTransform linear = matrix;
        linear.e = linear.f = 0;
        DrawTransform turned = ThenApply(linear, rotation);
        turned.e = matrix.e;
        turned.f = matrix.f;
        matrix = turned;
    }
    header->transform = matrix;
    return true;
}

}  // namespace

bool ReadWpg2ObjectHeader(ByteCursor* payload, Wpg2ObjectHeader* header) {
    return ReadHeader(payload, false, header);
}

namespace {

// Whether the data after a header is exactly fixed bytes and, with per_entry, as many entries
// of it as the count word that starts the data says.
bool DataFits(ByteCursor c, size_t fixed, size_t per_entry) {
    const size_t left = CursorLeft(c);
    if (per_entry == 0) return left == fixed;
    const size_t count = CursorU16(&c);
    return c.ok && left == fixed + count * per_entry;
}

}  // namespace

bool ReadWpg2ObjectHeaderFitting(ByteCursor* payload, size_t fixed, size_t per_entry, Wpg2ObjectHeader* header) {
    ByteCursor plain = *payload;
    if (!ReadHeader(&plain, false, header)) return false;
    if ((header->flags & WPG2_OBJECT_ROTATE) && !DataFits(plain, fixed, per_entry)) {
        ByteCursor turned = *payload;
        Wpg2ObjectHeader matrix_header;
        if (ReadHeader(&turned, true, &matrix_header) && DataFits(turned, fixed, per_entry)) {
            *header = matrix_header;
            *payload = turned;
            return true;
        }
    }
    *payload = plain;
    return true;
}
