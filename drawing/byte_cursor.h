// A bounded little-endian reader over a span of bytes, for the drawing readers.
//
// Contract: a read never goes past the span. A read that would fails the cursor for good (ok
// false), returns 0 and leaves the position at the span's end, so a caller may read a whole
// structure and check ok once. Positions are offsets from the span's first byte.
#ifndef WPG_DRAWING_BYTE_CURSOR_H
#define WPG_DRAWING_BYTE_CURSOR_H

#include <stddef.h>
#include <stdint.h>

struct ByteCursor {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool ok = true;
};

static inline ByteCursor MakeCursor(const uint8_t* bytes, size_t size) {
    ByteCursor c;
    c.bytes = bytes;
    c.size = bytes ? size : 0;
    return c;
}

static inline size_t CursorLeft(const ByteCursor& c) { return c.size - c.pos; }

static inline void CursorFail(ByteCursor* c) {
    c->ok = false;
    c->pos = c->size;
}

// True and the span's next count bytes consumed, or false and the cursor failed.
static inline bool CursorTake(ByteCursor* c, size_t count, const uint8_t** at) {
    if (!c->ok || count > CursorLeft(*c)) {
        CursorFail(c);
        *at = nullptr;
        return false;
    }
    *at = c->bytes + c->pos;
    c->pos += count;
    return true;
}

static inline void CursorSkip(ByteCursor* c, size_t count) {
    const uint8_t* at;
    CursorTake(c, count, &at);
}

// Moves to an offset inside the span (the span's end included).
static inline void CursorSeek(ByteCursor* c, size_t offset) {
    if (!c->ok || offset > c->size) {
        CursorFail(c);
        return;
    }
    c->pos = offset;
}

static inline uint8_t CursorU8(ByteCursor* c) {
    const uint8_t* at;
    return CursorTake(c, 1, &at) ? at[0] : 0;
}

static inline uint16_t CursorU16(ByteCursor* c) {
    const uint8_t* at;
    return CursorTake(c, 2, &at) ? (uint16_t)(at[0] | (at[1] << 8)) : 0;
}

static inline uint32_t CursorU32(ByteCursor* c) {
    const uint8_t* at;
    if (!CursorTake(c, 4, &at)) return 0;
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

static inline int16_t CursorS16(ByteCursor* c) { return (int16_t)CursorU16(c); }
static inline int32_t CursorS32(ByteCursor* c) { return (int32_t)CursorU32(c); }

// The variable-length field of both versions' record headers:
//   L (00..FE)                        L
//   FF, W (bit 15 clear)              W
//   FF, H (bit 15 set), W             (H & 7FFF) * 65536 + W
static inline uint32_t CursorVariable(ByteCursor* c) {
    const uint8_t first = CursorU8(c);
    if (first != 0xFF) return first;
    const uint16_t word = CursorU16(c);
    if ((word & 0x8000) == 0) return word;
    const uint16_t low = CursorU16(c);
    return ((uint32_t)(word & 0x7FFF) << 16) | low;
}

// A cursor over the next count bytes, which this one steps past; a failed cursor when they are
// not all there.
static inline ByteCursor CursorSub(ByteCursor* c, size_t count) {
    const uint8_t* at;
    if (!CursorTake(c, count, &at)) {
        ByteCursor failed;
        failed.ok = false;
        return failed;
    }
    return MakeCursor(at, count);
}

#endif
