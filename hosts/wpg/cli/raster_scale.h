// --width/--height on a raster: the palette picture scaled by nearest neighbour, each output
// pixel taking the source pixel under its centre, so the output keeps the file's depth and
// colors (an average would need colors the palette has not). Rows pass through in order, one
// source row giving none or several output rows; buffers are set once per file.
#ifndef WPG_HOSTS_WPG_CLI_RASTER_SCALE_H
#define WPG_HOSTS_WPG_CLI_RASTER_SCALE_H

#include <stdint.h>

#include <vector>

// The output size for source width x height: both given, one given (the other keeps the
// proportions, at least 1), or neither (the source's).
void ScaledSize(int32_t width, int32_t height, int32_t asked_width, int32_t asked_height, int32_t* out_width,
                int32_t* out_height);

struct NearestScaler {
    int32_t depth = 8;
    int32_t source_width = 0, source_height = 0;
    int32_t width = 0, height = 0;
    std::vector<int32_t> source_x;  // for each output column
    std::vector<uint8_t> row;       // the output row, packed
    int32_t next_row = 0;           // the next output row to give
};

void StartNearestScaler(NearestScaler* scaler, int32_t depth, int32_t source_width, int32_t source_height, int32_t width,
                    int32_t height);
// The source row of output row y.
int32_t NearestSourceRow(const NearestScaler& scaler, int32_t y);
// Builds the output row from source row (packed at the depth) into scaler->row.
void ScaleNearestRow(NearestScaler* scaler, const uint8_t* source);

#endif
