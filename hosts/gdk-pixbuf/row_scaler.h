// A streaming area downscale for rows that arrive top first: each target pixel is the rounded
// mean of the source pixels of its box, the boxes tiling the source (target column c takes
// source columns ceil(c * W / w) up to the next one's first, rows alike). Only one row of sums
// is kept, never the full-size image. RGB, 3 bytes a pixel.
#ifndef WPG_HOSTS_GDK_PIXBUF_ROW_SCALER_H
#define WPG_HOSTS_GDK_PIXBUF_ROW_SCALER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct RowScaler {
    int32_t source_width = 0, source_height = 0, width = 0, height = 0;
    int32_t next_source_row = 0;   // the row ScaleRow takes next
    int32_t next_row = 0;          // the target row its box fills
    int32_t rows_in_box = 0;       // source rows summed into it so far
    std::vector<int32_t> column_start;  // width + 1 entries: each target column's first source column
    std::vector<uint64_t> sums;         // width x 3
};

// Whether a target of width x height is a reduction of the source this scaler makes: 1 to
// the source's size in each direction.
bool IsRowScalerReduction(int32_t source_width, int32_t source_height, int32_t width, int32_t height);

// Sets the scaler up for a reduction (IsRowScalerReduction must hold); false when memory is short.
bool StartRowScaler(RowScaler* scaler, int32_t source_width, int32_t source_height, int32_t width,
                    int32_t height);

// Adds source row next_source_row (source_width x 3 bytes). When that row completes a target
// row's box, writes the row at target + row x stride and returns its index; otherwise -1.
int32_t ScaleRow(RowScaler* scaler, const uint8_t* row, uint8_t* target, size_t stride);

#endif
