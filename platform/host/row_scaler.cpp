#include "platform/host/row_scaler.h"

#include <new>

// In the units of a scale by the target's size, source pixel x spans [x * w, (x + 1) * w) and
// target column c spans [c * W, (c + 1) * W): the overlaps are whole numbers, each target
// pixel's add up to W x H, and a source pixel (w <= W) meets at most two target pixels.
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
    try {
        scaler->row_sums.assign((size_t)width * 3, 0);
        scaler->sums.assign((size_t)width * 3, 0);
        scaler->next_sums.assign((size_t)width * 3, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// The source row across the target columns: each pixel weighted by its overlap with each
// column it meets. A column's weights add up to W, so its sums stay below 255 x 65535.
void SumAcross(RowScaler* scaler, const uint8_t* row) {
    uint32_t* sums = scaler->row_sums.data();
    const uint64_t w = (uint64_t)scaler->width, W = (uint64_t)scaler->source_width;
    for (size_t i = 0; i < scaler->row_sums.size(); ++i) sums[i] = 0;
    uint32_t* column = sums;
    uint64_t boundary = W;  // where the current column ends
    for (uint64_t x = 0, start = 0; x < W; ++x, start += w, row += 3) {
        const uint64_t end = start + w;
        if (end <= boundary) {
            for (int k = 0; k < 3; ++k) column[k] += row[k] * (uint32_t)w;
        } else {
            const uint32_t left = (uint32_t)(boundary - start), right = (uint32_t)(end - boundary);
            for (int k = 0; k < 3; ++k) {
                column[k] += row[k] * left;
                column[3 + k] += row[k] * right;
            }
        }
        if (end >= boundary) {
            column += 3;
            boundary += W;
        }
    }
}

void AddWeighted(std::vector<uint64_t>* to, const std::vector<uint32_t>& from, uint64_t weight) {
    for (size_t i = 0; i < from.size(); ++i) (*to)[i] += from[i] * weight;
}

}  // namespace

int32_t ScaleRow(RowScaler* scaler, const uint8_t* row, uint8_t* target, size_t stride) {
    if (scaler->next_source_row >= scaler->source_height) return -1;
    SumAcross(scaler, row);
    const uint64_t h = (uint64_t)scaler->height, H = (uint64_t)scaler->source_height;
    const uint64_t start = (uint64_t)scaler->next_source_row++ * h, end = start + h;
    const uint64_t boundary = ((uint64_t)scaler->next_row + 1) * H;
    if (end < boundary) {
        AddWeighted(&scaler->sums, scaler->row_sums, h);
        return -1;
    }
    AddWeighted(&scaler->sums, scaler->row_sums, boundary - start);
    AddWeighted(&scaler->next_sums, scaler->row_sums, end - boundary);

    const int32_t done = scaler->next_row++;
    const uint64_t area = (uint64_t)scaler->source_width * H;
    uint8_t* to = target + (size_t)done * stride;
    for (size_t i = 0; i < scaler->sums.size(); ++i) to[i] = (uint8_t)((scaler->sums[i] + area / 2) / area);
    scaler->sums.swap(scaler->next_sums);
    for (uint64_t& sum : scaler->next_sums) sum = 0;
    return done;
}
