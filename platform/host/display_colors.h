// The colors a host shows a loaded bitmap in, the same in every host: the color map the module
// installed (at most 256 entries, black past them), or for a file without one evenly spaced
// grays from black to white over every index the depth holds.
#ifndef WPG_PLATFORM_HOST_DISPLAY_COLORS_H
#define WPG_PLATFORM_HOST_DISPLAY_COLORS_H

#include <stdint.h>
#include <string.h>

#include "wpgfilter/host_bitmap.h"

// Gray level of index at depth (1, 4 or 8; index below 2^depth).
inline uint8_t GrayRampLevel(int32_t index, int32_t depth) {
    const int32_t levels = 1 << depth;
    return (uint8_t)(index * 255 / (levels - 1));
}

// Fills colors (red, green, blue by index) from bitmap's palette or the gray ramp of depth.
// Returns the entries defined; *grays says whether they are the ramp.
inline int32_t TakeDisplayColors(const HostBitmap& bitmap, int32_t depth, uint8_t colors[256][3], bool* grays) {
    memset(colors, 0, 256 * 3);
    int32_t count = bitmap.descriptor.ColorCount;
    if (count > 256) count = 256;
    *grays = count <= 0;
    if (*grays) {
        count = 1 << depth;
        for (int32_t i = 0; i < count; ++i) colors[i][0] = colors[i][1] = colors[i][2] = GrayRampLevel(i, depth);
        return count;
    }
    for (int32_t i = 0; i < count; ++i) {
        colors[i][0] = bitmap.palette[i][PALETTE_RED];
        colors[i][1] = bitmap.palette[i][PALETTE_GREEN];
        colors[i][2] = bitmap.palette[i][PALETTE_BLUE];
    }
    return count;
}

#endif
