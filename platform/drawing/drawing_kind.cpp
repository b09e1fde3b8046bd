#include "platform/drawing/drawing_kind.h"

#include <algorithm>

bool LooksLikeWpg(const uint8_t* bytes, size_t size) {
    return size >= 16 && bytes[0] == 0xFF && bytes[1] == 'W' && bytes[2] == 'P' && bytes[3] == 'C' &&
           (bytes[10] == 1 || bytes[10] == 2);
}

bool HoldsDrawingObjects(const Drawing& drawing) {
    for (const DrawObject& object : drawing.objects) {
        if (object.kind != OBJECT_BITMAP && object.kind != OBJECT_GROUP_BEGIN && object.kind != OBJECT_GROUP_END) {
            return true;
        }
    }
    return false;
}

size_t DrawnObjectCount(const Drawing& drawing) {
    size_t count = 0;
    for (const DrawObject& object : drawing.objects) {
        count += object.kind != OBJECT_GROUP_BEGIN && object.kind != OBJECT_GROUP_END;
    }
    return count;
}

void FitPageToBitmaps(Drawing* drawing) {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const DrawObject& object : drawing->objects) {
        if (object.kind != OBJECT_BITMAP) continue;
        const DrawTransform& t = object.transform;
        const double xs[2] = {object.corner.x, object.corner.x + object.width};
        const double ys[2] = {object.corner.y, object.corner.y + object.height};
        for (double x : xs) {
            for (double y : ys) {
                const double px = t.a * x + t.c * y + t.e, py = t.b * x + t.d * y + t.f;
                if (!any) {
                    left = right = px;
                    top = bottom = py;
                    any = true;
                }
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
            }
        }
    }
    if (!any || !(right > left) || !(bottom > top)) return;
    // Top-level objects move with the page; a group's members move with their group.
    int depth = 0;
    for (DrawObject& object : drawing->objects) {
        if (object.kind == OBJECT_GROUP_END) {
            --depth;
            continue;
        }
        if (depth == 0) {
            DrawTransform& t = object.transform;
            // A bitmap placed without turn or scale moves its corner, which keeps its SVG plain.
            if (object.kind == OBJECT_BITMAP && t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1) {
                object.corner.x += t.e - left;
                object.corner.y += t.f - top;
                t.e = t.f = 0;
            } else {
                t.e -= left;
                t.f -= top;
            }
        }
        if (object.kind == OBJECT_GROUP_BEGIN) ++depth;
    }
    drawing->page_width = right - left;
    drawing->page_height = bottom - top;
}
