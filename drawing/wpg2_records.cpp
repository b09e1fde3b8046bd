#include "drawing/wpg2_records.h"

bool Wpg2NextRecord(ByteCursor* file, Wpg2Record* record) {
    const size_t start = file->pos;
    record->record_class = CursorU8(file);
    record->type = CursorU8(file);
    record->extension = CursorVariable(file);
    const uint32_t length = CursorVariable(file);
    if (!file->ok) return false;
    record->payload = CursorSub(file, length);
    if (!file->ok) return false;
    record->offset = start;
    record->size = file->pos - start;
    return true;
}
