#include "drawing/wpg2_object_header.h"

#include <math.h>

#include "drawing/wpg2_layout.h"
#include "drawing/wpg2_records.h"

bool ReadWpg2ObjectHeader(ByteCursor* payload, Wpg2ObjectHeader* header) {
    *header = Wpg2ObjectHeader();
    const uint16_t flags = CursorU16(payload);
    header->flags = flags;
    if (flags & WPG2_OBJECT_ID) Wpg2ObjectId(payload);
    double angle = 0;
    DrawTransform matrix;
    if (flags & WPG2_OBJECT_ROTATE) {
        angle = Wpg2Fixed(payload);
        const double a = Wpg2Fixed(payload), d = Wpg2Fixed(payload);
        // The CD's files leave these two words zero and name a scale of their own; the report
        // figure's producer names neither scale nor skew and writes the whole matrix here, the
        // angle already turned into it.
        if (!(flags & (WPG2_OBJECT_SCALE | WPG2_OBJECT_SKEW))) {
            matrix.a = a;
            matrix.d = d;
            matrix.c = Wpg2Fixed(payload);
            matrix.b = Wpg2Fixed(payload);
            angle = 0;
        }
    }
    // Scale and skew are the matrix's diagonal and its other two terms: a rotation is often
    // stored there alone, with a scale of zero.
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
