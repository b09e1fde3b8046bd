// The bytes both WPG versions share: the signature, little-endian words and the length field
// of one, three or five bytes (a WPG 1 record's length, a WPG 2 record's extension and length).
#ifndef WPG_MODULES_COMMON_WPG_WORDS_H
#define WPG_MODULES_COMMON_WPG_WORDS_H

#include <stdint.h>

static const uint8_t kWpgSignature[4] = {0xFF, 0x57, 0x50, 0x43};

// The length field:
//   short   L (00..FE)                         payload L
//   medium  FF, W (bit 15 clear)               payload W
//   long    FF, H (bit 15 set), L              payload (H & 7FFF) * 65536 + L
enum {
    WPG_LENGTH_ESCAPE = 0xFF,
    WPG_LENGTH_SHORT_MAX = 0xFE,
    WPG_LENGTH_MEDIUM_MAX = 0x7FFF,
    WPG_LENGTH_LONG_FLAG = 0x8000
};

static inline uint16_t WpgGet16(const uint8_t* bytes) {
    return (uint16_t)(bytes[0] | (bytes[1] << 8));
}

// Payload length of a long form from its two words.
static inline uint32_t WpgLongLength(uint16_t high_word, uint16_t low_word) {
    return ((uint32_t)(high_word & 0x7FFF) << 16) | low_word;
}

#endif
