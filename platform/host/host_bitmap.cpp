#include "platform/host/host_bitmap.h"

#include <stdlib.h>
#include <string.h>

#include "modules/wpg1/wpg_layout.h"

int HostBitmapInit(HostBitmap* bitmap, int32_t width, int32_t height, int32_t depth) {
    memset(bitmap, 0, sizeof *bitmap);
    bitmap->descriptor.Width = width;
    bitmap->descriptor.Height = height;
    bitmap->descriptor.BitsPerPixel = depth;
    bitmap->descriptor.RowLayout = ROW_LAYOUT_TOP_FIRST;
    bitmap->pixel_depth = depth;
    bitmap->pixel_stride = WpgStride(width, depth);
    bitmap->pixel_rows = height > 0 ? height : 0;
    size_t size = (size_t)bitmap->pixel_stride * (size_t)bitmap->pixel_rows;
    bitmap->pixels = (uint8_t*)calloc(size > 0 ? size : 1, 1);
    return bitmap->pixels != NULL;
}

void HostBitmapFree(HostBitmap* bitmap) {
    free(bitmap->pixels);
    bitmap->pixels = NULL;
}

uint8_t* HostBitmapRow(HostBitmap* bitmap, int32_t row) {
    return bitmap->pixels + (size_t)row * (size_t)bitmap->pixel_stride;
}

int32_t WPG_CALL HostStoreRow(HostValue, BitmapDescriptor* descriptor, const uint8_t* row,
                              int32_t flags, int32_t row_index, int32_t, HostValue) {
    HostBitmap* bitmap = HostBitmapOf(descriptor);
    if (row_index >= 0 && row_index < bitmap->pixel_rows && bitmap->pixel_stride > 0) {
        memcpy(HostBitmapRow(bitmap, row_index), row, (size_t)bitmap->pixel_stride);
    }
    bitmap->rows_delivered++;
    bitmap->last_flags = flags;
    return 1;
}

namespace {

// The pixel rules with the depth known when compiled, so that a row's loop has no switch in it.
template <int kDepth>
uint32_t GetAt(const uint8_t* row, int32_t x) {
    if (kDepth == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    if (kDepth == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    return row[x];
}

template <int kDepth>
void SetAt(uint8_t* row, int32_t x, uint32_t value) {
    if (kDepth == 1) {
        uint8_t bit = (uint8_t)(0x80u >> (x & 7));
        row[x >> 3] = (uint8_t)(value ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
    } else if (kDepth == 4) {
        int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = (uint8_t)((row[x >> 1] & ~(0xF << shift)) | ((value & 0xF) << shift));
    } else {
        row[x] = (uint8_t)value;
    }
}

}  // namespace

uint32_t HostGetPixel(const uint8_t* row, int32_t depth, int32_t x) {
    switch (depth) {
        case 1: return GetAt<1>(row, x);
        case 4: return GetAt<4>(row, x);
        default: return GetAt<8>(row, x);
    }
}

void HostSetPixel(uint8_t* row, int32_t depth, int32_t x, uint32_t value) {
    switch (depth) {
        case 1: SetAt<1>(row, x, value); break;
        case 4: SetAt<4>(row, x, value); break;
        default: SetAt<8>(row, x, value);
    }
}

namespace {

template <int kFrom, int kTo>
bool RepackAs(const uint8_t* from, uint8_t* to, uint32_t limit, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        uint32_t value = GetAt<kFrom>(from, x);
        if (value >= limit) return false;
        SetAt<kTo>(to, x, value);
    }
    return true;
}

// From 1 or 4 bits to more no index can fail: each whole source byte becomes the bytes its
// pixels fill at the new depth, from a table; the pixels of a last partial byte one by one.
template <int kFrom, int kTo>
bool Widen(const uint8_t* from, uint8_t* to, int32_t width) {
    constexpr int kPixels = 8 / kFrom;
    constexpr int kBytes = kPixels * kTo / 8;
    struct Table {
        uint8_t bytes[256][kBytes];
    };
    static const Table table = [] {
        Table made = {};
        for (int value = 0; value < 256; ++value) {
            const uint8_t byte = (uint8_t)value;
            for (int x = 0; x < kPixels; ++x) SetAt<kTo>(made.bytes[value], x, GetAt<kFrom>(&byte, x));
        }
        return made;
    }();
    const int32_t whole = width / kPixels;
    for (int32_t i = 0; i < whole; ++i) memcpy(to + (size_t)i * kBytes, table.bytes[from[i]], kBytes);
    for (int32_t x = whole * kPixels; x < width; ++x) SetAt<kTo>(to, x, GetAt<kFrom>(from, x));
    return true;
}

// 1 and 4 have rules of their own; every other depth is read and written a byte a pixel.
int DepthRule(int32_t depth) { return depth == 1 || depth == 4 ? depth : 8; }

// Repacks one source row to the asked depth; false when an index does not fit it.
bool Repack(const uint8_t* from, int32_t from_depth, uint8_t* to, int32_t to_depth, int32_t width) {
    const uint32_t limit = 1u << to_depth;
    memset(to, 0, (size_t)WpgStride(width, to_depth));
    if (from_depth == 1 && to_depth == 4) return Widen<1, 4>(from, to, width);
    if (from_depth == 1 && to_depth == 8) return Widen<1, 8>(from, to, width);
    if (from_depth == 4 && to_depth == 8) return Widen<4, 8>(from, to, width);
    switch (DepthRule(from_depth) * 16 + DepthRule(to_depth)) {
        case 1 * 16 + 1: return RepackAs<1, 1>(from, to, limit, width);
        case 1 * 16 + 4: return RepackAs<1, 4>(from, to, limit, width);
        case 1 * 16 + 8: return RepackAs<1, 8>(from, to, limit, width);
        case 4 * 16 + 1: return RepackAs<4, 1>(from, to, limit, width);
        case 4 * 16 + 4: return RepackAs<4, 4>(from, to, limit, width);
        case 4 * 16 + 8: return RepackAs<4, 8>(from, to, limit, width);
        case 8 * 16 + 1: return RepackAs<8, 1>(from, to, limit, width);
        case 8 * 16 + 4: return RepackAs<8, 4>(from, to, limit, width);
        default: return RepackAs<8, 8>(from, to, limit, width);
    }
}

}  // namespace

int32_t WPG_CALL HostPrepareRows(BitmapDescriptor* source, BitmapDescriptor** work, int32_t depth,
                                 HostValue*, uint8_t** row_buffer, int32_t, HostValue, HostValue,
                                 PaletteBlock** palette) {
    HostBitmap* bitmap = HostBitmapOf(source);
    BitmapDescriptor* descriptor = (BitmapDescriptor*)calloc(1, sizeof(BitmapDescriptor));
    PaletteBlock* block = (PaletteBlock*)calloc(1, sizeof(PaletteBlock));
    int32_t stride = WpgStride(source->Width, depth);
    uint8_t* row = (uint8_t*)calloc((size_t)(stride > 0 ? stride : 1), 1);
    *work = descriptor;
    *palette = block;
    *row_buffer = row;
    if (descriptor == NULL || block == NULL || row == NULL) return 0;
    *descriptor = *source;
    descriptor->BitsPerPixel = depth;
    memcpy(block->Entries, bitmap->palette, sizeof block->Entries);
    if (depth != bitmap->pixel_depth) {
        for (int32_t y = 0; y < bitmap->pixel_rows; ++y) {
            if (!Repack(HostBitmapRow(bitmap, y), bitmap->pixel_depth, row, depth, source->Width)) {
                return 0;
            }
        }
    }
    return 1;
}

int32_t WPG_CALL HostFetchRow(BitmapDescriptor* source, BitmapDescriptor* work, uint8_t* row_buffer,
                              int32_t row_index, int32_t, HostValue, HostValue, HostValue,
                              PaletteBlock*) {
    HostBitmap* bitmap = HostBitmapOf(source);
    if (row_index < 0 || row_index >= bitmap->pixel_rows) return 0;
    const uint8_t* row = HostBitmapRow(bitmap, row_index);
    if (work->BitsPerPixel == bitmap->pixel_depth) {
        memcpy(row_buffer, row, (size_t)bitmap->pixel_stride);
        return 1;
    }
    return Repack(row, bitmap->pixel_depth, row_buffer, work->BitsPerPixel, source->Width) ? 1 : 0;
}

int32_t WPG_CALL HostReleaseRows(BitmapDescriptor*, BitmapDescriptor** work, HostValue*,
                                 uint8_t** row_buffer, PaletteBlock** palette) {
    free(*work);
    free(*row_buffer);
    free(*palette);
    *work = NULL;
    *row_buffer = NULL;
    *palette = NULL;
    return 1;
}
