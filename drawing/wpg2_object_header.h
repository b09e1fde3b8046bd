// The header every WPG 2 object record starts with: its flags and the transform they carry.
//
// Contract: reads the flags and the fields they name from the payload's start, leaving the
// cursor on the object's own data. false when the payload is too short or names a field whose
// size is not known (tapering); nothing is then to be drawn from the record.
#ifndef WPG_DRAWING_WPG2_OBJECT_HEADER_H
#define WPG_DRAWING_WPG2_OBJECT_HEADER_H

#include <stddef.h>
#include <stdint.h>

#include "drawing/byte_cursor.h"
#include "drawing/draw_transform.h"
#include "drawing/drawing_model.h"

struct Wpg2ObjectHeader {
    uint16_t flags = 0;
    DrawTransform transform;  // object coordinates to the file's, both y up
};

bool ReadWpg2ObjectHeader(ByteCursor* payload, Wpg2ObjectHeader* header);

// The same for a record whose own data after the header is fixed bytes, then (per_entry not 0)
// as many entries of per_entry bytes as the count word that starts it says: a rotation field that
// leaves data of that size only when read as the long kind (the angle, then the matrix, as
// presentation and report programs write it) is read so.
bool ReadWpg2ObjectHeaderFitting(ByteCursor* payload, size_t fixed, size_t per_entry, Wpg2ObjectHeader* header);

#endif
