// The image saver behind fltSave: has the host prepare its rows, creates the file, builds
// header, start record, color map and bitmap record head in the output buffer, packs every
// fetched row, then writes the rest, the end record and the bitmap record's long length.
//
// Contract: PrepareRows is answered by exactly one ReleaseRows on every path. On the way out
// the output buffer is freed, then the rows released, then the file closed; when the buffer
// cannot be allocated the file is closed before the rows are released. A work descriptor
// whose depth is not 1, 4 or 8 (-27) or whose size does not fit the file's 16-bit fields
// (-5) is refused before the file is opened.
#ifndef WPG_WRITER_IMAGE_SAVER_H
#define WPG_WRITER_IMAGE_SAVER_H

#include <stdint.h>

#include "wpgfilter/host_records.h"

int32_t RunImageSave(const SaveRequest* request);

#endif
