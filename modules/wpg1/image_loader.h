// The image loader behind fltLoad: checks the target's depth, opens the file, scans it with the
// palette collected, installs palette, ColorCount, RowLayout, OrderCode and resolution in the
// target, sets up the read and row buffers, and has the row decoder deliver each row of the
// first bitmap through RowCallback; then frees both buffers and closes the file.
//
// Contract: rows arrive at the file's own depth, top row first, in the one row buffer of the
// load. The read buffer is refilled the moment its last byte is taken, one KernelRead of
// ReadBufferSize bytes each time. Row data that runs out before the last row is complete
// ends the load with -9 after everything is released; nothing past that point is delivered.
#ifndef WPG_READER_IMAGE_LOADER_H
#define WPG_READER_IMAGE_LOADER_H

#include <stdint.h>

#include "wpgfilter/host_records.h"

int32_t RunWpg1ImageLoad(const LoadRequest* request);

#endif
