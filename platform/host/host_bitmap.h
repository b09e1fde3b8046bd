// Our host's side of the boundary: the functions over a HostBitmap (its layout, which the kernel
// relies on, is installed in wpgfilter/host_bitmap.h): allocation, a RowCallback that stores rows,
// and the three row-source functions of a save over an in-memory bitmap.
#ifndef WPG_PLATFORM_HOST_BITMAP_H
#define WPG_PLATFORM_HOST_BITMAP_H

#include <stdint.h>

#include "wpgfilter/host_bitmap.h"

// A zeroed bitmap with a descriptor of width x height at depth, and pixel rows for it.
// Returns 0 when the pixel memory cannot be had.
int HostBitmapInit(HostBitmap* bitmap, int32_t width, int32_t height, int32_t depth);
void HostBitmapFree(HostBitmap* bitmap);
uint8_t* HostBitmapRow(HostBitmap* bitmap, int32_t row);

// RowCallback: stores the row (pixel_stride bytes) at its index when the index is inside
// the pixel rows; counts every delivery. Always returns 1.
int32_t WPG_CALL HostStoreRow(HostValue context, BitmapDescriptor* bitmap, const uint8_t* row,
                              int32_t flags, int32_t row_index, int32_t row_count,
                              HostValue data);

// Row source over a HostBitmap (the save's source): PrepareRows hands out a work descriptor
// at the asked depth, a one-row buffer and a PaletteBlock with the bitmap's palette, and
// repacks pixel indices when the asked depth differs from the bitmap's (0 when an index does
// not fit the asked depth, or memory is short). FetchRow copies one row; ReleaseRows frees
// what PrepareRows handed out and sets the pointers to null.
int32_t WPG_CALL HostPrepareRows(BitmapDescriptor* source, BitmapDescriptor** work, int32_t depth,
                                 HostValue* state, uint8_t** row_buffer, int32_t row_count,
                                 HostValue param_a, HostValue param_b, PaletteBlock** palette);
int32_t WPG_CALL HostFetchRow(BitmapDescriptor* source, BitmapDescriptor* work, uint8_t* row_buffer,
                              int32_t row_index, int32_t row_count, HostValue state,
                              HostValue param_a, HostValue param_b, PaletteBlock* palette);
int32_t WPG_CALL HostReleaseRows(BitmapDescriptor* source, BitmapDescriptor** work,
                                 HostValue* state, uint8_t** row_buffer, PaletteBlock** palette);

// Pixel index access at 1, 4 or 8 bits, most significant bits first within a byte.
uint32_t HostGetPixel(const uint8_t* row, int32_t depth, int32_t x);
void HostSetPixel(uint8_t* row, int32_t depth, int32_t x, uint32_t value);

#endif
