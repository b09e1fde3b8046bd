// The header fields both scanners read straight from the file, one exact KernelRead each: bytes,
// little-endian words, and the length field of one, three or five bytes that the WPG 1 records'
// length and the WPG 2 records' extension and length share.
//
// Contract: each returns false when a read brings fewer bytes than asked; what it was to fill
// is then of no use. None reads ahead, so the file stands just past the field on success.
#ifndef WPG_READER_FIELD_READ_H
#define WPG_READER_FIELD_READ_H

#include <stdint.h>

#include "wpgfilter/kernel_services.h"
#include "modules/common/wpg_words.h"

static inline bool ReadExact(int32_t handle, uint8_t* bytes, uint32_t count) {
    return KernelRead(handle, bytes, count) == (int32_t)count;
}

static inline bool ReadWord(int32_t handle, uint16_t* word) {
    uint8_t bytes[2];
    if (!ReadExact(handle, bytes, 2)) return false;
    *word = WpgGet16(bytes);
    return true;
}

// Reads a length field; *field_size is 1, 3 or 5.
static inline bool ReadLength(int32_t handle, uint32_t* length, uint32_t* field_size) {
    uint8_t first;
    if (!ReadExact(handle, &first, 1)) return false;
    if (first != WPG_LENGTH_ESCAPE) {
        *length = first;
        *field_size = 1;
        return true;
    }
    uint16_t word;
    if (!ReadWord(handle, &word)) return false;
    if ((word & WPG_LENGTH_LONG_FLAG) == 0) {
        *length = word;
        *field_size = 3;
        return true;
    }
    uint16_t low_word;
    if (!ReadWord(handle, &low_word)) return false;
    *length = WpgLongLength(word, low_word);
    *field_size = 5;
    return true;
}

#endif
