#include "platform/host/rows_span.h"

bool RowsSpan(uint64_t rows, uint64_t stride, uint64_t row_bytes, size_t* span) {
    if (rows == 0 || stride < row_bytes) return false;
    uint64_t before_last = 0;
    uint64_t total = 0;
    if (__builtin_mul_overflow(rows - 1, stride, &before_last) ||
        __builtin_add_overflow(before_last, row_bytes, &total) || total > (uint64_t)PTRDIFF_MAX) {
        return false;
    }
    *span = (size_t)total;
    return true;
}
