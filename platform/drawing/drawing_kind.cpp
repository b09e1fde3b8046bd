#include "platform/drawing/drawing_kind.h"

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
