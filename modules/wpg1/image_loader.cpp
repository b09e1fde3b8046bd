/*
 * Loads the first bitmap of a WPG 1 file by carrying the scanned header into the host's target and
 * then streaming rows to its callback. Nothing in the target is written until the scan and the
 * depth check have passed. The row decoder knows nothing of the host: it gets a function and an
 * untyped context, through which each finished row reaches RowCallback.
 */
#include "modules/wpg1/image_loader.h"

#include <string.h>

#include "wpgfilter/kernel_services.h"
#include "modules/common/load_target.h"
#include "wpgfilter/result_codes.h"
#include "modules/wpg1/header_scan.h"
#include "modules/wpg1/row_data.h"
#include "modules/wpg1/row_decoder.h"
#include "modules/wpg1/wpg_layout.h"

namespace {

struct Delivery {
    const LoadRequest* request;
    BitmapDescriptor* target;
    const uint8_t* row;
};

// The request's delivery: RowCallback with the row buffer, one row at a time.
int32_t Deliver(const void* context, uint32_t row_index) {
    const Delivery* delivery = (const Delivery*)context;
    return DeliverRow(delivery->request, delivery->target, delivery->row, row_index);
}

}  // namespace

int32_t RunWpg1ImageLoad(const LoadRequest* request) {
    BitmapDescriptor* const target = request->Bitmap;
    const int32_t order_code_on_entry = target->OrderCode;
    uint8_t palette_table[WPG_PALETTE_ENTRIES][4];
    memset(palette_table, 0, sizeof palette_table);

    int32_t handle;
    const int32_t opened = OpenLoadFile(request, &handle);
    if (opened != RESULT_SUCCESS) return opened;

    // Entries no color map defines stay zero: a 1-bit file without one gets black, white.
    WpgImageInfo info;
    memset(&info, 0, sizeof info);
    if (!ScanWpgHeader(handle, &info, 1)) {
        KernelClose(handle);
        return RESULT_BAD_FILE;
    }

    // Depths other than 1, 4 and 8 are refused below, before this value is used.
    const uint32_t stride = (uint32_t)WpgStride((int32_t)info.Width, (int32_t)info.Depth);
    if (info.Depth == 1) {
        // Only the red byte of entry 0 decides between black, white and white, black.
        const uint8_t first = info.Palette[0][0] != 0 ? 0xFF : 0x00;
        // Red 0 gives entries 00 00 00 and FF FF FF; any other red value swaps them.
        memset(palette_table[0], first, 3);
        memset(palette_table[1], first ^ 0xFF, 3);
        target->ColorCount = 2;
    } else if (info.Depth == 4 || info.Depth == 8) {
        // PaletteCount never exceeds 256, so the index stays inside the table.
        for (int32_t i = 0; i < info.PaletteCount; ++i) SetPaletteEntry(palette_table[i], info.Palette[i]);
        target->ColorCount = info.PaletteCount;
    } else {
        KernelClose(handle);
        return RESULT_BAD_FILE;
    }

    // ColorCount must be set by now, because the palette install reads it back from the target.
    CompleteTarget(target, &palette_table[0][0], order_code_on_entry, info.XResolution, info.YResolution);

    const uint32_t read_size = request->ReadBufferSize;
    const uint64_t row_size = DeliveredRowSize(info.Width, target->Width);
    uint8_t* read_bytes;
    uint8_t* row_bytes;
    if (!AllocateLoadBuffers(handle, read_size, row_size, &read_bytes, &row_bytes)) return RESULT_NO_MEMORY;

    Wpg1RowData in = {handle, read_bytes, read_size, 0, 0};
    FillWpg1RowData(&in);
    // AllocBlock has refused any size above 32 bits, so the cast loses nothing.
    RowBuffer row = {row_bytes, (uint32_t)row_size, 0};
    const Delivery delivery = {request, target, row_bytes};
    const int32_t result = DecodeRows(&in, &row, info.Height, stride, Deliver, &delivery);

    ReleaseLoad(handle, read_bytes, row_bytes);
    return result;
}
