// What a WPG file is, from its bytes alone: its signature and version, and a walk over its
// records by their framing (either version's) to the first bitmap or the end. No I/O and no
// allocation: every read stays inside the span it is given. For hosts and for readers outside
// the modules (which keep scanners of their own); it judges nothing a module reads.
//
//   version 1 record: type (1), length field                      payload
//   version 2 record: class (1), type (1), extension field, length field, payload (length bytes)
//   a length or extension field: a byte below FF; or FF, a word with bit 15 clear; or FF, a high
//   word with bit 15 set and a low word (value (high & 7FFF) * 65536 + low)
#ifndef WPG_FORMAT_WPG_RECORDS_H
#define WPG_FORMAT_WPG_RECORDS_H

#include <stddef.h>
#include <stdint.h>

enum WpgSignature { WPG_SIGNATURE_OLE, WPG_SIGNATURE_NONE, WPG_SIGNATURE_WPG };

// The 16-byte header: offsets 0 signature FF 57 50 43, 4 first record (32 bits, version 2),
// 10 major version. An OLE compound document starts D0 CF 11 E0 A1 B1 1A E1.
struct WpgHeader {
    WpgSignature signature = WPG_SIGNATURE_NONE;
    bool complete = false;      // all 16 bytes were there
    int version = 0;            // the major version, when complete
    uint64_t first_record = 0;  // 16 for version 1, the header's offset for version 2
};

WpgHeader ReadWpgHeader(const uint8_t* bytes, size_t size);

// The most bytes one step reads from its span: a version 2 record's class, type and two
// fields, and the first six bytes of a bitmap's payload.
enum { WPG_STEP_MAX_BYTES = 2 + 5 + 5 + 6 };

enum WpgStep {
    WPG_STEP_NEXT,    // a record passed over; walk->offset names the next
    WPG_STEP_END,     // an end record, or the file ends right after a whole record
    WPG_STEP_BITMAP,  // the first bitmap (version 2: walk->depth_code is its depth code)
    WPG_STEP_SHORT    // the span ends inside a record's framing
};

struct WpgWalk {
    int version = 1;
    uint64_t offset = 0;   // of the record the next step reads
    uint32_t records = 0;  // passed over so far
    uint8_t depth_code = 0;
};

// The depth code of a version 2 bitmap of 24 bits per pixel (red, green, blue bytes), the
// deepest that real files use: more than the modules' palette rows carry, so hosts decode it
// through the drawing side (platform/drawing/rgb_bitmap.h).
enum { WPG2_DEPTH_CODE_RGB = 8 };

static inline bool WpgWalkAtRgbBitmap(const WpgWalk& walk) {
    return walk.version == 2 && walk.depth_code == WPG2_DEPTH_CODE_RGB;
}

// A walk from the header's first record.
WpgWalk StartWpgWalk(const WpgHeader& header);

// One record at walk->offset, from bytes: the file's bytes from that offset on, as many as it
// has (WPG_STEP_MAX_BYTES are always enough).
WpgStep StepWpgWalk(WpgWalk* walk, const uint8_t* bytes, size_t size);

// A whole file in memory walked to its first bitmap or its end: the last step's verdict, or
// WPG_STEP_SHORT for a file with no complete WPG header of version 1 or 2.
WpgStep WalkWpgBytes(const uint8_t* bytes, size_t size, WpgWalk* walk);

// A whole file in memory walked past its bitmaps to its end record: true with *end the offset
// just past that record, false when the records run out of the span first or the header is
// not one of version 1 or 2.
bool FindWpgEnd(const uint8_t* bytes, size_t size, uint64_t* end);

#endif
