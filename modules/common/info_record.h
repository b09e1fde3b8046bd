// What every module's fltInfo writes into the host's FileInfoRecord once its scanner has read
// the file, the same for the WPG 1 and the WPG 2 module: the fields in their order, with the
// image size counted from the record's own fields as written.
#ifndef WPG_FILTER_INFO_RECORD_H
#define WPG_FILTER_INFO_RECORD_H

#include <stdint.h>

#include "wpgfilter/host_records.h"

enum { WPG_FORMAT_CODE = 54, COMPRESSION_NAME_UNITS = 11 };

// compression_name: COMPRESSION_NAME_UNITS UTF-16 units, its NUL and the padding included.
static inline void FillInfoRecord(FileInfoRecord* record, uint32_t width, uint32_t height, uint32_t bits_per_pixel,
                                  const uint16_t* compression_name, uint16_t x_resolution, uint16_t y_resolution) {
    record->FormatCode = WPG_FORMAT_CODE;
    record->Width = (int32_t)width;
    record->Height = (int32_t)height;
    record->BitsPerPixel = (int32_t)bits_per_pixel;
    // Rows padded to 4 bytes; unsigned 32-bit arithmetic keeps the low bits of an overflow.
    const uint32_t depth = (uint32_t)record->BitsPerPixel;
    const uint32_t record_width = (uint32_t)record->Width;
    const uint32_t record_height = (uint32_t)record->Height;
    record->ImageSize = (((depth * record_width + 31u) >> 3) & ~3u) * record_height;
    for (int i = 0; i < COMPRESSION_NAME_UNITS; ++i) record->CompressionName[i] = compression_name[i];
    record->XResolution = x_resolution;
    record->YResolution = y_resolution;
}

#endif
