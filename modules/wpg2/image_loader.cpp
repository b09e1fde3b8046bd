#include "modules/wpg2/image_loader.h"

#include <string.h>

#include "wpgfilter/kernel_services.h"
#include "modules/common/load_target.h"
#include "wpgfilter/result_codes.h"
#include "modules/wpg2/bitmap_format.h"
#include "modules/wpg2/default_color_map.h"
#include "modules/wpg2/record_scan.h"
#include "modules/wpg2/row_data.h"
#include "modules/wpg2/row_decoder.h"
#include "modules/wpg2/wpg2_layout.h"

namespace {

struct Delivery {
    const LoadRequest* request;
    BitmapDescriptor* target;
    uint8_t* row;                // what RowCallback receives
    const uint8_t* packed;       // 2-bit files: the decoded row, widened into row before each delivery
    uint32_t packed_stride;
    uint32_t delivered_stride;
};

// Each 2-bit pixel becomes a 4-bit one of the same index, two to a byte.
void WidenTwoBitRow(const uint8_t* packed, uint32_t packed_stride, uint8_t* row, uint32_t row_stride) {
    // Whole packed bytes first, with no bound to check; then the one whose second half falls
    // past the row (an odd width).
    const uint32_t whole = packed_stride < row_stride / 2 ? packed_stride : row_stride / 2;
    uint32_t i = 0;
    // Four packed bytes at a time: each 2-bit pixel, read as one big-endian word, moves to the
    // low bits of its own nibble by halving shifts.
    for (; i + 4 <= whole; i += 4) {
        uint64_t x = ((uint64_t)packed[i] << 24) | ((uint64_t)packed[i + 1] << 16) |
                     ((uint64_t)packed[i + 2] << 8) | packed[i + 3];
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
        x = (x | (x << 2)) & 0x3333333333333333ull;
        for (uint32_t k = 0; k < 8; ++k) row[2 * i + k] = (uint8_t)(x >> (56 - 8 * k));
    }
    for (; i < whole; ++i) {
        const uint32_t b = packed[i];
        row[2 * i] = (uint8_t)(((b >> 6) << 4) | ((b >> 4) & 3));
        row[2 * i + 1] = (uint8_t)((((b >> 2) & 3) << 4) | (b & 3));
    }
    if (whole < packed_stride && 2 * whole < row_stride) {
        const uint32_t b = packed[whole];
        row[2 * whole] = (uint8_t)(((b >> 6) << 4) | ((b >> 4) & 3));
    }
}

// The request's delivery: a 2-bit file's row widened, then RowCallback with the row buffer.
int32_t Deliver(const void* context, uint32_t row_index) {
    const Delivery* delivery = (const Delivery*)context;
    if (delivery->packed != nullptr) {
        WidenTwoBitRow(delivery->packed, delivery->packed_stride, delivery->row, delivery->delivered_stride);
    }
    return DeliverRow(delivery->request, delivery->target, delivery->row, row_index);
}

}  // namespace

int32_t RunWpg2ImageLoad(const LoadRequest* request) {
    BitmapDescriptor* const target = request->Bitmap;
    const int32_t order_code_on_entry = target->OrderCode;

    int32_t handle;
    const int32_t opened = OpenLoadFile(request, &handle);
    if (opened != RESULT_SUCCESS) return opened;

    // Entries no palette record defines stay zero.
    Wpg2ImageInfo info;
    memset(&info, 0, sizeof info);
    if (!ScanWpg2File(handle, &info, 1)) {
        KernelClose(handle);
        return RESULT_BAD_FILE;
    }
    const int32_t verdict = Wpg2BitmapVerdict(&info);
    if (verdict != RESULT_SUCCESS) {
        KernelClose(handle);
        return verdict;
    }

    const uint32_t file_bits = Wpg2BitsOfDepthCode(info.DepthCode);
    const uint32_t entries = 1u << file_bits;
    uint8_t palette_table[WPG2_PALETTE_ENTRIES][4];
    memset(palette_table, 0, sizeof palette_table);
    for (uint32_t i = 0; i < entries; ++i) {
        if (info.PaletteRecords == 0) {
            memset(palette_table[i], Wpg2DefaultGray(file_bits, i), 3);
        } else {
            SetPaletteEntry(palette_table[i], info.Palette[i]);
        }
    }
    target->ColorCount = (int32_t)entries;
    CompleteTarget(target, &palette_table[0][0], order_code_on_entry, info.XResolution, info.YResolution);

    // The delivered row as the first module gives it; a 2-bit file's decoded row follows it.
    const uint32_t read_size = request->ReadBufferSize;
    const uint64_t delivered_size = DeliveredRowSize(info.Width, target->Width);
    const uint32_t stride = (uint32_t)Wpg2Stride(info.Width, file_bits);
    const uint64_t row_size = delivered_size + (file_bits == 2 ? stride : 0);
    uint8_t* read_bytes;
    uint8_t* row_bytes;
    if (!AllocateLoadBuffers(handle, read_size, row_size, &read_bytes, &row_bytes)) return RESULT_NO_MEMORY;

    Wpg2RowData in = {handle, read_bytes, read_size, 0, 0, info.DataLength};
    FillRowData(&in);
    uint8_t* const decoded = file_bits == 2 ? row_bytes + delivered_size : row_bytes;
    const Delivery delivery = {request, target, row_bytes, file_bits == 2 ? decoded : nullptr, stride,
                               (uint32_t)Wpg2Stride(info.Width, Wpg2DeliveredBits(file_bits))};
    const int32_t result = DecodeWpg2Rows(&in, decoded, stride, info.Height, info.Compression, Deliver, &delivery);

    ReleaseLoad(handle, read_bytes, row_bytes);
    return result;
}
