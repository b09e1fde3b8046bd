// One WPG 2 record at a time from a file held in memory, and the fixed-point and coordinate
// fields its payload holds (wpg2_layout.h).
//
// Contract: Wpg2NextRecord reads only inside the file's bytes; a record whose header or payload
// runs past them is not returned (false). The payload cursor spans exactly the record's payload.
#ifndef WPG_DRAWING_WPG2_RECORDS_H
#define WPG_DRAWING_WPG2_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "drawing/byte_cursor.h"

struct Wpg2Record {
    uint8_t record_class = 0;
    uint8_t type = 0;
    uint32_t extension = 0;
    size_t offset = 0;  // the record's first byte in the file
    size_t size = 0;    // header and payload
    ByteCursor payload;
};

bool Wpg2NextRecord(ByteCursor* file, Wpg2Record* record);

// A 16.16 fixed-point number.
static inline double Wpg2Fixed(ByteCursor* c) { return CursorS32(c) / 65536.0; }

// A translation: a 16-bit fraction, then a signed 32-bit integer.
static inline double Wpg2Translation(ByteCursor* c) {
    const uint16_t fraction = CursorU16(c);
    return CursorS32(c) + fraction / 65536.0;
}

// An object id: 16 bits, or 32 when the first word's top bit is set (that bit then not part of
// the number), as the presentation program's chart slides number their objects.
static inline uint32_t Wpg2ObjectId(ByteCursor* c) {
    const uint16_t word = CursorU16(c);
    if ((word & 0x8000) == 0) return word;
    return ((uint32_t)(word & 0x7FFF) << 16) | CursorU16(c);
}

// A coordinate at the file's precision: 16-bit integers, or 16.16 in 32 bits.
static inline double Wpg2Coordinate(ByteCursor* c, bool double_precision) {
    return double_precision ? Wpg2Fixed(c) : (double)CursorS16(c);
}

#endif
