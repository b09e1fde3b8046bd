// The bitmap a host keeps around its BitmapDescriptor: the bytes it owns (palette storage and a
// pixel buffer). KernelSetPalette installs a load's palette into this layout, so every host that
// calls a module's load through the imaging kernel hands it a descriptor that is the first member
// of a HostBitmap, and finds the whole bitmap again from the descriptor's address.
//
// The host's memory never comes from the kernel: the module's blocks are the only ones it counts.
#ifndef WPG_FILTER_HOST_BITMAP_H
#define WPG_FILTER_HOST_BITMAP_H

#include <stdint.h>

#include "wpgfilter/host_records.h"

typedef struct HostBitmap {
    BitmapDescriptor descriptor;  // first: found again from the descriptor's address
    uint8_t palette[256][4];      // blue, green, red, 0, as KernelSetPalette installs it
    int32_t palette_entries;      // entries installed by the last KernelSetPalette
    uint8_t* pixels;              // rows of pixel_stride bytes at pixel_depth, top row first
    int32_t pixel_stride;
    int32_t pixel_depth;
    int32_t pixel_rows;
    int32_t rows_delivered;       // RowCallback calls received
    int32_t last_flags;
} HostBitmap;

static inline HostBitmap* HostBitmapOf(BitmapDescriptor* descriptor) {
    return (HostBitmap*)descriptor;
}

#endif
