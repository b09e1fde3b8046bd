// The bytes of a WPG version 1 file, shared by the reader and the writer.
//
// Every multi-byte integer is little-endian; the long record length is two 16-bit words,
// high word first, with bit 15 of the high word set.
#ifndef WPG_READER_WPG_LAYOUT_H
#define WPG_READER_WPG_LAYOUT_H

#include <stdint.h>

#include "modules/common/wpg_words.h"

// Header, 16 bytes:
//   offset  size  saver writes   readers
//   0       4     FF 57 50 43    require
//   4       4     10 00 00 00    ignore (the first record is always at 16)
//   8       1     01             ignore
//   9       1     16             ignore
//   10      1     01             require (format version 1)
//   11      5     00 ...         ignore
enum {
    WPG_HEADER_SIZE = 16,
    WPG_VERSION_OFFSET = 10,
    WPG_FORMAT_VERSION = 1
};
static const uint8_t kWpgHeader[WPG_HEADER_SIZE] = {0xFF, 0x57, 0x50, 0x43, 0x10, 0x00, 0x00, 0x00,
                                                    0x01, 0x16, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

// Record: type byte, length field (modules/common/wpg_words.h), payload.
enum {
    WPG_RECORD_BITMAP = 0x0B,
    WPG_RECORD_COLOR_MAP = 0x0E,
    WPG_RECORD_START = 0x0F,
    WPG_RECORD_END = 0x10,
    WPG_RECORD_PLACED_BITMAP = 0x14,

    // A placed bitmap record's five fields follow 10 bytes that readers pass over.
    WPG_PLACED_BITMAP_SKIP = 10,
    // Bitmap fields: width, height, depth, x resolution, y resolution, 16 bits each.
    WPG_BITMAP_FIELDS_SIZE = 10,
    // Color map: first index (2), count (2), then red, green, blue per entry.
    WPG_COLOR_MAP_HEAD_SIZE = 4,
    WPG_PALETTE_ENTRIES = 256
};

// Packets of row data, told by their first byte b:
//   00        repeat-row  n        ends the row; it is delivered n more times
//   01..7F    literal     b bytes  those bytes
//   80        white-fill  n        n bytes FF
//   81..FF    run         v        (b & 7F) copies of v
enum {
    WPG_PACKET_REPEAT_ROW = 0x00,
    WPG_PACKET_WHITE_FILL = 0x80,
    WPG_PACKET_RUN_FLAG = 0x80,
    WPG_PACKET_COUNT_MASK = 0x7F,
    // What the writer emits: literals of 1..125 bytes, runs of 2..126 copies.
    WPG_WRITER_MAX_LITERAL = 125,
    WPG_WRITER_MAX_RUN = 126
};

static inline void WpgPut16(uint8_t* bytes, uint32_t value) {
    bytes[0] = (uint8_t)(value & 0xFF);
    bytes[1] = (uint8_t)((value >> 8) & 0xFF);
}

// The four bytes of a long length L (below 2^31): the high word with bit 15 set, then the low word.
static inline void WpgPutLongLength(uint8_t* bytes, uint32_t length) {
    bytes[0] = (uint8_t)((length >> 16) & 0xFF);
    bytes[1] = (uint8_t)(((length >> 24) & 0x7F) | 0x80);
    bytes[2] = (uint8_t)(length & 0xFF);
    bytes[3] = (uint8_t)((length >> 8) & 0xFF);
}

// Bytes of one uncompressed row; 0 for a depth with no stride (or a width of 0 or less).
static inline int32_t WpgStride(int32_t width, int32_t depth) {
    if (width <= 0) return 0;
    int64_t w = width;
    switch (depth) {
        case 1: return (int32_t)((w + 7) / 8);
        case 4: return (int32_t)((w + 1) / 2);
        case 8: return width;
        default: return 0;
    }
}

#endif
