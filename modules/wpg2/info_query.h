// The information query behind the second module's fltInfo: rewinds the host's file, scans it
// without collecting colors and fills the FileInfoRecord as the first module does (format
// code 54, the depth rows are delivered at: 2-bit data counts as 4). Returns 1; -27 for a
// bitmap deeper than 8 bits; -9 for anything else it does not read. The record is untouched
// unless the result is 1; the host's file is never closed and is left where the scan stopped.
#ifndef WPG_WPG2_INFO_QUERY_H
#define WPG_WPG2_INFO_QUERY_H

#include <stdint.h>

#include "wpgfilter/host_records.h"

int32_t RunWpg2InfoQuery(const InfoRequest* request);

#endif
