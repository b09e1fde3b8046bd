// The information query behind fltInfo: rewinds the host's file, scans it without collecting
// colors and fills the FileInfoRecord. Returns 1, or -9 with the record untouched. The host's
// file is never closed; its position is left where the scan stopped.
#ifndef WPG_READER_INFO_QUERY_H
#define WPG_READER_INFO_QUERY_H

#include <stdint.h>

#include "wpgfilter/host_records.h"

int32_t RunInfoQuery(const InfoRequest* request);

#endif
