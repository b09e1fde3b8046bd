// Transform arithmetic over the model's DrawTransform (x' = a x + c y + e, y' = b x + d y + f),
// shared by the readers, which compose a file's transforms, and the SVG writer, which places
// objects on the page.
#ifndef WPG_DRAWING_DRAW_TRANSFORM_H
#define WPG_DRAWING_DRAW_TRANSFORM_H

#include "drawing/drawing_model.h"

// m, then n: the transform that applies m first and n to its result.
static inline DrawTransform ThenApply(const DrawTransform& m, const DrawTransform& n) {
    DrawTransform r;
    r.a = n.a * m.a + n.c * m.b;
    r.b = n.b * m.a + n.d * m.b;
    r.c = n.a * m.c + n.c * m.d;
    r.d = n.b * m.c + n.d * m.d;
    r.e = n.a * m.e + n.c * m.f + n.e;
    r.f = n.b * m.e + n.d * m.f + n.f;
    return r;
}

static inline DrawPoint ApplyTransform(const DrawTransform& m, DrawPoint p) {
    DrawPoint r;
    r.x = m.a * p.x + m.c * p.y + m.e;
    r.y = m.b * p.x + m.d * p.y + m.f;
    return r;
}

#endif
