// A RowCallback the kernel keeps for hosts that cannot take a call for every row cheaply
// (Python through ctypes holds its interpreter lock in each one): it copies the rows into the
// host's buffer, so that a load makes no call back into the host at all.
//
// Contract:
// - Give KernelCopyRow as the LoadRequest's RowCallback and a KernelRowCopy's address as its
//   CallbackContext; the buffer holds rows rows of row_bytes bytes, top row first.
// - Rows are copied in order only: a row whose index is copied (the next one) and below rows
//   has its first row_bytes bytes copied to its place, and copied grows by one; any other
//   row, or a null one, is not copied. So rows [0, copied) are this load's, whatever the
//   buffer held before. Every call is counted in delivered.
// - Returns 1 always: the load's own result says how it ended.
// - One KernelRowCopy per load; loads with their own may run on several threads at once.
#ifndef WPGFILTER_ROW_COPY_H
#define WPGFILTER_ROW_COPY_H

#include <stdint.h>

#include "wpgfilter/kernel_services.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KernelRowCopy {
    uint8_t* pixels;     // rows * row_bytes bytes
    uint32_t row_bytes;  // bytes kept of each row: at most what the module delivers
    int32_t rows;
    int32_t copied;      // rows copied, in order from row 0, written by KernelCopyRow
    int32_t delivered;   // RowCallback calls so far, written by KernelCopyRow
} KernelRowCopy;

WPG_KERNEL_API int32_t WPG_CALL KernelCopyRow(HostValue context, BitmapDescriptor* bitmap,
                                              const uint8_t* row, int32_t flags,
                                              int32_t row_index, int32_t row_count,
                                              HostValue data);

#ifdef __cplusplus
}
#endif

#endif
