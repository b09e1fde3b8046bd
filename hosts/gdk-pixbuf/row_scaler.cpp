#include "hosts/gdk-pixbuf/row_scaler.h"

#include <new>

namespace {

// The first source index of target index i: ceil(i * source / target), exact in 64 bits.
int32_t BoxStart(int64_t i, int64_t source, int64_t target) {
    return (int32_t)((i * source + target - 1) / target);
}

}  // namespace

bool IsRowScalerReduction(int32_t source_width, int32_t source_height, int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= source_width && height <= source_height;
}

bool StartRowScaler(RowScaler* scaler, int32_t source_width, int32_t source_height, int32_t width,
                    int32_t height) {
    scaler->source_width = source_width;
    scaler->source_height = source_height;
    scaler->width = width;
    scaler->height = height;
    scaler->next_source_row = 0;
    scaler->next_row = 0;
    scaler->rows_in_box = 0;
    try {
        scaler->column_start.resize((size_t)width + 1);
        scaler->sums.assign((size_t)width * 3, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t c = 0; c <= width; ++c) scaler->column_start[c] = BoxStart(c, source_width, width);
    return true;
}

int32_t ScaleRow(RowScaler* scaler, const uint8_t* row, uint8_t* target, size_t stride) {
    if (scaler->next_source_row >= scaler->source_height) return -1;
    uint64_t* sums = scaler->sums.data();
    const int32_t* start = scaler->column_start.data();
    for (int32_t c = 0; c < scaler->width; ++c) {
        // A box row is at most 65535 pixels of 255: its sum fits 32 bits.
        uint32_t red = 0, green = 0, blue = 0;
        for (const uint8_t *p = row + 3 * (size_t)start[c], *end = row + 3 * (size_t)start[c + 1]; p < end; p += 3) {
            red += p[0];
            green += p[1];
            blue += p[2];
        }
        sums[3 * c] += red;
        sums[3 * c + 1] += green;
        sums[3 * c + 2] += blue;
    }
    scaler->rows_in_box++;
    const int32_t source_row = scaler->next_source_row++;
    if (source_row + 1 != BoxStart(scaler->next_row + 1, scaler->source_height, scaler->height)) return -1;

    const int32_t done = scaler->next_row++;
    uint8_t* to = target + (size_t)done * stride;
    for (int32_t c = 0; c < scaler->width; ++c) {
        const uint64_t area = (uint64_t)(start[c + 1] - start[c]) * (uint64_t)scaler->rows_in_box;
        for (int k = 0; k < 3; ++k) {
            to[3 * c + k] = (uint8_t)((sums[3 * c + k] + area / 2) / area);
            sums[3 * c + k] = 0;
        }
    }
    scaler->rows_in_box = 0;
    return done;
}
