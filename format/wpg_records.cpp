#include "format/wpg_records.h"

#include <string.h>

namespace {

const uint8_t kOleSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
const uint8_t kSignature[4] = {0xFF, 0x57, 0x50, 0x43};

// Record types a walk stops at: version 1's end, bitmap and placed bitmap; version 2's end
// and bitmap data.
enum { V1_END = 0x10, V1_BITMAP = 0x0B, V1_PLACED_BITMAP = 0x14, V2_END = 0x02, V2_BITMAP_DATA = 0x0E };
// A version 2 bitmap's payload: width (2), height (2), depth code (1), compression (1).
enum { V2_BITMAP_HEAD = 6, V2_DEPTH_CODE_AT = 4 };

// The bytes still to be read of a span.
struct Span {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    bool Take(size_t count, const uint8_t** taken) {
        if (size - at < count) return false;
        *taken = bytes + at;
        at += count;
        return true;
    }
    // A length or extension field.
    bool Variable(uint32_t* value) {
        const uint8_t* b;
        if (!Take(1, &b)) return false;
        if (b[0] != 0xFF) return *value = b[0], true;
        if (!Take(2, &b)) return false;
        const uint32_t word = (uint32_t)b[0] | ((uint32_t)b[1] << 8);
        if ((word & 0x8000) == 0) return *value = word, true;
        if (!Take(2, &b)) return false;
        *value = ((word & 0x7FFF) << 16) | (uint32_t)b[0] | ((uint32_t)b[1] << 8);
        return true;
    }
};

}  // namespace

WpgHeader ReadWpgHeader(const uint8_t* bytes, size_t size) {
    WpgHeader header;
    if (size >= 8 && memcmp(bytes, kOleSignature, 8) == 0) {
        header.signature = WPG_SIGNATURE_OLE;
        return header;
    }
    if (size < 4 || memcmp(bytes, kSignature, 4) != 0) return header;
    header.signature = WPG_SIGNATURE_WPG;
    if (size < 16) return header;
    header.complete = true;
    header.version = bytes[10];
    header.first_record = header.version == 1 ? 16
                                              : (uint64_t)bytes[4] | ((uint64_t)bytes[5] << 8) |
                                                    ((uint64_t)bytes[6] << 16) | ((uint64_t)bytes[7] << 24);
    return header;
}

WpgWalk StartWpgWalk(const WpgHeader& header) {
    WpgWalk walk;
    walk.version = header.version;
    walk.offset = header.first_record;
    return walk;
}

namespace {

// One record's framing at walk->offset: its type and where its payload starts and ends.
bool ReadFraming(const WpgWalk& walk, const uint8_t* bytes, size_t size, uint8_t* type, size_t* payload_at,
                 uint32_t* length) {
    Span span = {bytes, size, 0};
    const uint8_t* head;
    uint32_t extension = 0;
    *length = 0;
    if (walk.version == 1) {
        if (!span.Take(1, &head)) return false;
        *type = head[0];
        // An end record's length field may be missing at the very end of a file.
        if (!span.Variable(length)) {
            if (head[0] != V1_END) return false;
            span.at = 1;
        }
    } else {
        if (!span.Take(2, &head)) return false;
        *type = head[1];
        if (!span.Variable(&extension) || !span.Variable(length)) return false;
    }
    *payload_at = span.at;
    return true;
}

}  // namespace

WpgStep StepWpgWalk(WpgWalk* walk, const uint8_t* bytes, size_t size) {
    // A file that ends right after a whole record holds no bitmap either.
    if (size == 0) return walk->records == 0 ? WPG_STEP_SHORT : WPG_STEP_END;
    Span span = {bytes, size, 0};
    const uint8_t* head;
    uint32_t length = 0, extension = 0;
    if (walk->version == 1) {
        if (!span.Take(1, &head)) return WPG_STEP_SHORT;
        if (head[0] == V1_END) return WPG_STEP_END;
        if (!span.Variable(&length)) return WPG_STEP_SHORT;
        if (head[0] == V1_BITMAP || head[0] == V1_PLACED_BITMAP) return WPG_STEP_BITMAP;
    } else {
        if (!span.Take(2, &head)) return WPG_STEP_SHORT;
        if (!span.Variable(&extension) || !span.Variable(&length)) return WPG_STEP_SHORT;
        if (head[1] == V2_END) return WPG_STEP_END;
        if (head[1] == V2_BITMAP_DATA) {
            const uint8_t* fields;
            if (length < V2_BITMAP_HEAD || !span.Take(V2_BITMAP_HEAD, &fields)) return WPG_STEP_SHORT;
            walk->depth_code = fields[V2_DEPTH_CODE_AT];
            return WPG_STEP_BITMAP;
        }
    }
    walk->offset += span.at + length;
    walk->records++;
    return WPG_STEP_NEXT;
}

WpgStep WalkWpgBytes(const uint8_t* bytes, size_t size, WpgWalk* walk) {
    const WpgHeader header = ReadWpgHeader(bytes, size);
    *walk = StartWpgWalk(header);
    // Another version's records, or a first record inside the header, are not walked.
    if (header.signature != WPG_SIGNATURE_WPG || !header.complete || (header.version != 1 && header.version != 2) ||
        header.first_record < 16) {
        return WPG_STEP_SHORT;
    }
    for (;;) {
        const size_t at = walk->offset < size ? (size_t)walk->offset : size;
        const WpgStep step = StepWpgWalk(walk, bytes + at, size - at);
        if (step != WPG_STEP_NEXT) return step;
    }
}

bool FindWpgEnd(const uint8_t* bytes, size_t size, uint64_t* end) {
    const WpgHeader header = ReadWpgHeader(bytes, size);
    if (header.signature != WPG_SIGNATURE_WPG || !header.complete || (header.version != 1 && header.version != 2) ||
        header.first_record < 16) {
        return false;
    }
    WpgWalk walk = StartWpgWalk(header);
    const uint8_t end_type = walk.version == 1 ? V1_END : V2_END;
    while (walk.offset < size) {
        uint8_t type = 0;
        size_t payload_at = 0;
        uint32_t length = 0;
        if (!ReadFraming(walk, bytes + walk.offset, size - (size_t)walk.offset, &type, &payload_at, &length)) return false;
        const uint64_t next = walk.offset + payload_at + length;
        if (next > size) return false;
        if (type == end_type) return *end = next, true;
        walk.offset = next;
    }
    return false;
}
