// The bytes a caller's buffer of rows must span, the one overflow-checked size every host uses
// before it writes rows of stride bytes into memory it was handed: (rows - 1) * stride +
// row_bytes. No object is larger than PTRDIFF_MAX, so a span past it is refused: no row address
// computed from it can wrap.
#ifndef WPG_PLATFORM_HOST_ROWS_SPAN_H
#define WPG_PLATFORM_HOST_ROWS_SPAN_H

#include <stddef.h>
#include <stdint.h>

// false when rows is 0, stride is short of row_bytes, or the span passes PTRDIFF_MAX.
bool RowsSpan(uint64_t rows, uint64_t stride, uint64_t row_bytes, size_t* span);

#endif
