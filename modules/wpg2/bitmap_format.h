// What the second module makes of a scanned bitmap's depth code and compression: the result a
// call gives a file it does not read, and the depth its rows are delivered at.
#ifndef WPG_WPG2_BITMAP_FORMAT_H
#define WPG_WPG2_BITMAP_FORMAT_H

#include <stdint.h>

#include "wpgfilter/result_codes.h"
#include "modules/wpg2/record_scan.h"
#include "modules/wpg2/wpg2_layout.h"

// 1 when the module reads the bitmap; -27 for a depth code above 8 bits; -9 for depth code 0
// or a compression other than none and run length.
static inline int32_t Wpg2BitmapVerdict(const Wpg2ImageInfo* info) {
    if (info->DepthCode > WPG2_DEPTH_CODE_MAX) return RESULT_UNSUPPORTED_DEPTH;
    if (Wpg2BitsOfDepthCode(info->DepthCode) == 0) return RESULT_BAD_FILE;
    if (info->Compression != WPG2_COMPRESSION_NONE && info->Compression != WPG2_COMPRESSION_RUN_LENGTH) {
        return RESULT_BAD_FILE;
    }
    return RESULT_SUCCESS;
}

// Bits per pixel of the delivered rows: the file's, with 2 widened to 4.
static inline uint32_t Wpg2DeliveredBits(uint32_t file_bits) { return file_bits == 2 ? 4 : file_bits; }

#endif
