// The image loader behind the second module's fltLoad: checks the target's depth, opens the
// file, scans it with the palettes collected, installs palette, ColorCount, RowLayout,
// OrderCode and resolution in the target, sets up the read and row buffers, and has the row
// decoder deliver each row of the first bitmap through RowCallback; then frees both buffers
// and closes the file, in the first module's order.
//
// Contract: rows arrive top row first in the one row buffer of the load, at 1, 4 or 8 bits
// (2-bit rows widened to 4, each pixel's index unchanged). ColorCount is 2^bits of the file.
// A bitmap deeper than 8 bits gives -27 with the target untouched; row data that runs out
// before the last row is complete ends the load with -9 after everything is released.
#ifndef WPG_WPG2_IMAGE_LOADER_H
#define WPG_WPG2_IMAGE_LOADER_H

#include <stdint.h>

#include "wpgfilter/host_records.h"

int32_t RunWpg2ImageLoad(const LoadRequest* request);

#endif
