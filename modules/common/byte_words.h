// Eight row bytes at a time, for the fast paths of the reader and the writer: unaligned 8-byte
// loads and stores through memcpy (one instruction where the target allows it), and the word
// that puts one byte value into all eight bytes by a multiplication.
#ifndef WPG_FILTER_BYTE_WORDS_H
#define WPG_FILTER_BYTE_WORDS_H

#include <stdint.h>
#include <string.h>

// value * kEveryByte repeats a byte value in every byte of a word.
static const uint64_t kEveryByte = 0x0101010101010101ull;

static inline uint64_t Load64(const uint8_t* bytes) {
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

static inline void Store64(uint8_t* bytes, uint64_t word) { memcpy(bytes, &word, sizeof word); }

#endif
