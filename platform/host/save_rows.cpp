#include "platform/host/save_rows.h"

#include <string.h>

#include "modules/wpg1/wpg_layout.h"

namespace {

int32_t WPG_CALL HostPrepareSaveRows(BitmapDescriptor*, BitmapDescriptor** work, int32_t, HostValue*,
                                     uint8_t** row_buffer, int32_t, HostValue param_a, HostValue,
                                     PaletteBlock** palette) {
    SaveRows* rows = SaveRowsOf(param_a);
    *work = &rows->work;
    *row_buffer = rows->row_buffer.data();
    *palette = &rows->palette;
    return 1;
}

int32_t WPG_CALL HostReleaseSaveRows(BitmapDescriptor*, BitmapDescriptor** work, HostValue*,
                                     uint8_t** row_buffer, PaletteBlock** palette) {
    *work = nullptr;
    *row_buffer = nullptr;
    *palette = nullptr;
    return 1;
}

}  // namespace

void SetUpSaveRows(SaveRows* rows, int32_t width, int32_t height, int32_t depth,
                   const std::vector<uint32_t>& colors, size_t color_count, int32_t x_dpi, int32_t y_dpi) {
    memset(&rows->bitmap, 0, sizeof rows->bitmap);
    rows->bitmap.Width = width;
    rows->bitmap.Height = height;
    rows->bitmap.BitsPerPixel = depth;
    rows->bitmap.RowLayout = ROW_LAYOUT_TOP_FIRST;  // rows are fetched in the order they come
    rows->work = rows->bitmap;
    rows->work.ColorCount = (int32_t)color_count;
    rows->work.XResolution = x_dpi;
    rows->work.YResolution = y_dpi;
    memset(&rows->palette, 0, sizeof rows->palette);
    for (size_t i = 0; i < colors.size() && i < 256; ++i) {
        rows->palette.Entries[i][PALETTE_RED] = (uint8_t)(colors[i] >> 16);
        rows->palette.Entries[i][PALETTE_GREEN] = (uint8_t)(colors[i] >> 8);
        rows->palette.Entries[i][PALETTE_BLUE] = (uint8_t)colors[i];
    }
    rows->row_buffer.assign((size_t)WpgStride(width, depth) + 1, 0);
    rows->rows_fetched = 0;
}

void SetUpSaveRequest(SaveRequest* request, SaveRows* rows, const char* file_name, FetchRowFunction fetch) {
    memset(request, 0, sizeof *request);
    request->FileName = file_name;
    request->Bitmap = &rows->bitmap;
    request->FileDepth = rows->bitmap.BitsPerPixel;
    request->RowSourceParamA = (HostValue)rows;
    request->PrepareRows = HostPrepareSaveRows;
    request->FetchRow = fetch;
    request->ReleaseRows = HostReleaseSaveRows;
}
