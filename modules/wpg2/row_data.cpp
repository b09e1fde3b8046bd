/*
 * Refills the row buffer, counting only bytes the record still owes.
 */
#include "modules/wpg2/row_data.h"

#include "wpgfilter/kernel_services.h"

void FillRowData(Wpg2RowData* in) {
    in->position = 0;
    in->valid = 0;
    if (in->left == 0) return;
    int32_t count = KernelRead(in->handle, in->bytes, in->size);
    // Cast to unsigned, a failed read's -1 would pass for a full buffer.
    if (count < 0) count = 0;
    uint32_t brought = (uint32_t)count > in->size ? in->size : (uint32_t)count;
    if (brought > in->left) brought = in->left;
    in->valid = brought;
    in->left -= brought;
}
