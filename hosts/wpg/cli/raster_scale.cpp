#include "hosts/wpg/cli/raster_scale.h"

#include <string.h>

namespace {

int32_t Proportional(int32_t side, int32_t other_asked, int32_t other) {
    const int64_t scaled = ((int64_t)side * other_asked * 2 + other) / ((int64_t)other * 2);
    return scaled < 1 ? 1 : scaled > INT32_MAX ? INT32_MAX : (int32_t)scaled;
}

// The source index under the centre of output cell i of count, over a source of size.
int32_t Centre(int32_t i, int32_t count, int32_t size) {
    const int64_t at = ((int64_t)i * 2 + 1) * size / ((int64_t)count * 2);
    return at >= size ? size - 1 : (int32_t)at;
}

}  // namespace

void ScaledSize(int32_t width, int32_t height, int32_t asked_width, int32_t asked_height, int32_t* out_width,
                int32_t* out_height) {
    *out_width = asked_width > 0 ? asked_width : asked_height > 0 ? Proportional(width, asked_height, height) : width;
    *out_height = asked_height > 0 ? asked_height : asked_width > 0 ? Proportional(height, asked_width, width) : height;
}

void StartNearestScaler(NearestScaler* scaler, int32_t depth, int32_t source_width, int32_t source_height, int32_t width,
                    int32_t height) {
    scaler->depth = depth;
    scaler->source_width = source_width;
    scaler->source_height = source_height;
    scaler->width = width;
    scaler->height = height;
    scaler->source_x.resize((size_t)width);
    for (int32_t x = 0; x < width; ++x) scaler->source_x[(size_t)x] = Centre(x, width, source_width);
    scaler->row.assign(((size_t)width * (size_t)depth + 7) / 8, 0);
    scaler->next_row = 0;
}

int32_t NearestSourceRow(const NearestScaler& scaler, int32_t y) { return Centre(y, scaler.height, scaler.source_height); }

void ScaleNearestRow(NearestScaler* scaler, const uint8_t* source) {
    uint8_t* out = scaler->row.data();
    if (scaler->depth == 8) {
        for (int32_t x = 0; x < scaler->width; ++x) out[x] = source[scaler->source_x[(size_t)x]];
        return;
    }
    // 1 or 4 bits a pixel, the first pixel in the high bits.
    const int32_t depth = scaler->depth;
    const uint32_t mask = (1u << depth) - 1;
    memset(out, 0, scaler->row.size());
    for (int32_t x = 0; x < scaler->width; ++x) {
        const int64_t from = (int64_t)scaler->source_x[(size_t)x] * depth;
        const uint32_t value = (uint32_t)(source[from / 8] >> (8 - depth - from % 8)) & mask;
        const int64_t to = (int64_t)x * depth;
        out[to / 8] |= (uint8_t)(value << (8 - depth - to % 8));
    }
}
