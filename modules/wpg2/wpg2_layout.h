// The bytes of a WPG version 2 file as the second module reads them.
//
// Every multi-byte integer is little-endian. The variable-length fields of a record header
// (extension and length) take one, three or five bytes by the same rule as a version 1
// record's length (modules/common/wpg_words.h): a byte below FF, or FF and a word with bit 15 clear,
// or FF, a high word with bit 15 set and a low word.
#ifndef WPG_WPG2_LAYOUT_H
#define WPG_WPG2_LAYOUT_H

#include <stdint.h>

// Header, 16 bytes (a longer header says so by its offset of the first record):
//   offset  size  field                   the module
//   0       4     FF 57 50 43             requires
//   4       4     offset of first record  follows (16 or more)
//   8       1     product type (1)        ignores
//   9       1     file type (16h)         ignores
//   10      1     major version (2)       requires
//   11      1     minor version (0)       ignores
//   12      4     encryption key, ...     ignores
enum {
    WPG2_HEADER_SIZE = 16,
    WPG2_FIRST_RECORD_OFFSET = 4,
    WPG2_VERSION_OFFSET = 10,
    WPG2_FORMAT_VERSION = 2
};

// Record: class (1 byte), type (1 byte), extension (1, 3 or 5 bytes: a count of records that
// belong with this one, not read), length (1, 3 or 5 bytes), then length bytes of payload.
// The walk goes record by record by length alone; the types it reads:
enum {
    WPG2_RECORD_START = 0x01,
    WPG2_RECORD_END = 0x02,
    WPG2_RECORD_COLOR_PALETTE = 0x0C,
    WPG2_RECORD_BITMAP_DATA = 0x0E,
    WPG2_RECORD_BITMAP = 0x1B,
    // The smallest header: class, type, one-byte extension, one-byte length.
    WPG2_RECORD_HEADER_MIN = 4
};

// Color_Palette payload:
//   offset  size  field
//   0       2     index of the first entry
//   2       2     count of entries
//   4       4n    entry: red, green, blue, transparency (not read)
// Entries from index 256 on, and those the record's length does not hold, are not read.
enum {
    WPG2_PALETTE_HEAD_SIZE = 4,
    WPG2_PALETTE_ENTRY_SIZE = 4,
    WPG2_PALETTE_ENTRIES = 256
};

// Bitmap payload (the object that places a bitmap): characterization flags and their optional
// data, the placement rectangle, and as its last four bytes the horizontal and vertical
// resolution in dots per inch, 16 bits each. Only those last four bytes are read.
enum { WPG2_BITMAP_RESOLUTION_SIZE = 4 };

// Bitmap_Data payload:
//   offset  size  field
//   0       2     width in pixels
//   2       2     height in pixels
//   4       1     depth code: 1, 2, 3, 4 for 1, 2, 4, 8 bits per pixel; above 4 deeper
//   5       1     compression: 0 none, 1 run length
//   6       ...   row data to the record's end, rows of Wpg2Stride bytes, top row first
enum {
    WPG2_BITMAP_FIELDS_SIZE = 6,
    WPG2_DEPTH_CODE_MAX = 4,
    WPG2_COMPRESSION_NONE = 0,
    WPG2_COMPRESSION_RUN_LENGTH = 1
};

// Run-length row data: one byte stream over all rows (a code's bytes may run on into the next
// row), in elements of a size that starts at 1 byte. Codes, told by their first byte b:
//   00..7C  literal      (b + 1) elements follow, taken as they are
//   7D      element size n: elements are n bytes from here on (1 to 8; others refuse the file)
//   7E      xor          no count and no elements: from the code to the end of its row every
//                        byte the codes after it produce is XORed with the byte above it (a
//                        second one changes nothing; a row that has produced nothing yet still
//                        starts there, for a repeat row, and the XOR then holds for the row
//                        after the repeated ones)
//   7F      zeros        n: (n + 1) elements of 00
//   80..FC  run          an element follows, repeated (b & 7F) + 1 times; it is the last run
//   FD      repeat run   n: the last run's element (00 before any run) (n + 1) times
//   FE      repeat row   n, only where a row starts: the row above, (n + 1) times
//   FF      ones         n: (n + 1) elements of FF
// The row above the first row is all 00.
enum {
    WPG2_CODE_LITERAL_MAX = 0x7C,
    WPG2_CODE_ELEMENT_SIZE = 0x7D,
    WPG2_CODE_XOR = 0x7E,
    WPG2_CODE_ZEROS = 0x7F,
    WPG2_CODE_RUN_FLAG = 0x80,
    WPG2_CODE_RUN_MAX = 0xFC,
    WPG2_CODE_REPEAT_RUN = 0xFD,
    WPG2_CODE_REPEAT_ROW = 0xFE,
    WPG2_CODE_ONES = 0xFF,
    WPG2_CODE_COUNT_MASK = 0x7F,
    WPG2_ELEMENT_SIZE_MAX = 8
};

static inline uint32_t Wpg2Get32(const uint8_t* bytes) {
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
           ((uint32_t)bytes[3] << 24);
}

// Bits per pixel of a depth code the module reads (1 to 4), 0 for any other.
static inline uint32_t Wpg2BitsOfDepthCode(uint32_t code) {
    switch (code) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        case 4: return 8;
        default: return 0;
    }
}

// Bytes of one row of width pixels at bits per pixel, in 64 bits so that no width overflows.
static inline uint64_t Wpg2Stride(uint64_t width, uint32_t bits) {
    return (width * bits + 7) / 8;
}

#endif
