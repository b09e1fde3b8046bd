// The color map of a file without Color_Palette records: evenly spaced grays from black to
// white over the entries the depth can index (2, 4, 16 or 256), as GraphicsMagick shows such
// files. A file with palette records gets exactly what they define, 00 elsewhere.
#ifndef WPG_WPG2_DEFAULT_COLOR_MAP_H
#define WPG_WPG2_DEFAULT_COLOR_MAP_H

#include <stdint.h>

// The gray level of entry index at bits per pixel (1, 2, 4 or 8; index below 2^bits).
static inline uint8_t Wpg2DefaultGray(uint32_t bits, uint32_t index) {
    const uint32_t last = (1u << bits) - 1;
    return (uint8_t)(index * 255u / last);
}

#endif
