// The row source a host's save hands the module, the same for every host that saves (wpg
// encode, the gdk-pixbuf saver): the bitmap the request names, a work descriptor at the file's
// depth with the color map's size and the resolution, the color map as a PaletteBlock (blue,
// green, red from 0xRRGGBB), and a one-row buffer of the file's stride and a spare byte.
//
// Contract: the request's RowSourceParamA is the SaveRows; HostPrepareSaveRows hands its work
// descriptor, buffer and palette out, HostReleaseSaveRows takes the pointers back and frees
// nothing. The host's own FetchRow fills row_buffer and counts rows_fetched.
#ifndef WPG_PLATFORM_HOST_SAVE_ROWS_H
#define WPG_PLATFORM_HOST_SAVE_ROWS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "wpgfilter/host_records.h"

struct SaveRows {
    BitmapDescriptor bitmap;
    BitmapDescriptor work;
    PaletteBlock palette;
    std::vector<uint8_t> row_buffer;
    int32_t rows_fetched = 0;
};

// Sets rows up for a width x height image, top row first, saved at depth with color_count
// colors, the first 256 of colors in the palette.
void SetUpSaveRows(SaveRows* rows, int32_t width, int32_t height, int32_t depth,
                   const std::vector<uint32_t>& colors, size_t color_count, int32_t x_dpi, int32_t y_dpi);

// A save request for file_name over rows, with fetch as its FetchRow.
void SetUpSaveRequest(SaveRequest* request, SaveRows* rows, const char* file_name, FetchRowFunction fetch);

// The SaveRows a FetchRow's param_a names.
inline SaveRows* SaveRowsOf(HostValue param_a) { return (SaveRows*)param_a; }

#endif
