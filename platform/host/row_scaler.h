// A streaming area downscale for rows that arrive top first: each target pixel is the rounded
// mean of the source area it covers, source pixels on a box's edge counted by the part of
// them inside it (target column c covers source columns c * W / w to (c + 1) * W / w, rows
// alike), in exact integers. Only two rows of sums are kept, never the full-size image. RGB,
// 3 bytes a pixel.
#ifndef WPG_PLATFORM_HOST_ROW_SCALER_H
#define WPG_PLATFORM_HOST_ROW_SCALER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct RowScaler {
    int32_t source_width = 0, source_height = 0, width = 0, height = 0;
    int32_t next_source_row = 0;     // the row ScaleRow takes next
    int32_t next_row = 0;            // the target row being summed
    std::vector<uint32_t> row_sums;  // width x 3: one source row, weighted across the columns
    std::vector<uint64_t> sums;      // width x 3: the target row being summed
    std::vector<uint64_t> next_sums; // width x 3: the part of a source row that falls below it
};

// Whether a target of width x height is a reduction of the source this scaler makes: 1 to
// the source's size in each direction.
bool IsRowScalerReduction(int32_t source_width, int32_t source_height, int32_t width, int32_t height);

// Sets the scaler up for a reduction (IsRowScalerReduction must hold); false when memory is short.
bool StartRowScaler(RowScaler* scaler, int32_t source_width, int32_t source_height, int32_t width,
                    int32_t height);

// Adds source row next_source_row (source_width x 3 bytes). When that row completes a target
// row, writes the row at target + row x stride and returns its index; otherwise -1. A source
// row completes at most one: a reduction's source rows are never taller than its target rows.
int32_t ScaleRow(RowScaler* scaler, const uint8_t* row, uint8_t* target, size_t stride);

#endif
