// cairo's ARGB32 rows (premultiplied, native endian) as the rows hosts take: straight RGBA, or
// RGB composited over a color.
#ifndef WPG_PLATFORM_DRAWING_PREMULTIPLIED_ROWS_H
#define WPG_PLATFORM_DRAWING_PREMULTIPLIED_ROWS_H

#include <stddef.h>
#include <stdint.h>

static inline void PremultipliedToRgba(const uint32_t* row, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = row[x];
        const uint32_t a = p >> 24;
        uint8_t* to = out + (size_t)x * 4;
        if (a == 0) {
            to[0] = to[1] = to[2] = to[3] = 0;
            continue;
        }
        // Premultiplied by alpha: divided back out, rounded to nearest.
        to[0] = (uint8_t)((((p >> 16) & 255) * 255 + a / 2) / a);
        to[1] = (uint8_t)((((p >> 8) & 255) * 255 + a / 2) / a);
        to[2] = (uint8_t)(((p & 255) * 255 + a / 2) / a);
        to[3] = (uint8_t)a;
    }
}

static inline void PremultipliedOver(const uint32_t* row, int32_t width, const uint8_t color[3], uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = row[x];
        const uint32_t rest = 255 - (p >> 24);
        uint8_t* to = out + (size_t)x * 3;
        // Premultiplied samples plus the color through what the pixel leaves uncovered.
        to[0] = (uint8_t)(((p >> 16) & 255) + (color[0] * rest + 127) / 255);
        to[1] = (uint8_t)(((p >> 8) & 255) + (color[1] * rest + 127) / 255);
        to[2] = (uint8_t)((p & 255) + (color[2] * rest + 127) / 255);
    }
}

#endif
