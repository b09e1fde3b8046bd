// The row copier (row_copy.h): the rows of a load copied into a buffer the host owns.
#include "wpgfilter/row_copy.h"

#include <string.h>

extern "C" {

int32_t WPG_CALL KernelCopyRow(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t,
                               int32_t row_index, int32_t, HostValue) {
    KernelRowCopy* copy = (KernelRowCopy*)context;
    if (copy == nullptr) return 1;
    copy->delivered++;
    if (row != nullptr && copy->pixels != nullptr && row_index == copy->copied && row_index < copy->rows) {
        memcpy(copy->pixels + (size_t)row_index * copy->row_bytes, row, copy->row_bytes);
        copy->copied++;
    }
    return 1;
}

}  // extern "C"
