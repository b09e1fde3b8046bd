// What every module's load does with the host's target, its blocks and its RowCallback, the
// same for the WPG 1 and the WPG 2 module: the target depths a load takes and the file's open,
// the OrderCode it leaves, the palette and the fields it writes, its two buffers and their
// release, and the call that hands a row on.
#ifndef WPG_FILTER_LOAD_TARGET_H
#define WPG_FILTER_LOAD_TARGET_H

#include <stdint.h>
#include <string.h>

#include "modules/common/block_alloc.h"
#include "wpgfilter/host_records.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"

// The target depths a load takes; any other gives -27 before the file is opened.
static inline bool AcceptedTargetDepth(int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// The file of a load opened for reading once the target's depth is one a load takes: -27 for
// any other depth (nothing opened), -10 when the kernel cannot open it, else 0 and *handle set.
static inline int32_t OpenLoadFile(const LoadRequest* request, int32_t* handle) {
    if (!AcceptedTargetDepth(request->Bitmap->BitsPerPixel)) return RESULT_UNSUPPORTED_DEPTH;
    *handle = KernelOpen(request->FileName, KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    return *handle == -1 ? RESULT_OPEN_FAILED : RESULT_SUCCESS;
}

// The OrderCode a load writes: the host's 0 or 1 kept, anything else made 1.
static inline int32_t OrderCodeAfterLoad(int32_t order_code_on_entry) {
    return (order_code_on_entry == 0 || order_code_on_entry == 1) ? order_code_on_entry : 1;
}

// RowCallback with row row_index of the target, one row per call. The target's Height is
// read at every delivery; it only decides the last-row flag.
static inline int32_t DeliverRow(const LoadRequest* request, BitmapDescriptor* target, const uint8_t* row,
                                 uint32_t row_index) {
    int32_t flags = ROW_FLAGS_ALWAYS;
    if (row_index == 0) flags |= ROW_FLAG_FIRST;
    if ((int64_t)row_index == (int64_t)target->Height - 1) flags |= ROW_FLAG_LAST;
    return request->RowCallback(request->CallbackContext, target, row, flags, (int32_t)row_index, 1,
                                request->CallbackData);
}

// The delivered row's bytes: 4 x max(file width, target width) + 16, so that a host reading
// the target's width at 32 bits stays inside; a negative target width counts as 0.
static inline uint64_t DeliveredRowSize(uint64_t file_width, int32_t target_width) {
    const uint64_t target = target_width < 0 ? 0 : (uint64_t)target_width;
    return 4 * (file_width > target ? file_width : target) + 16;
}

// The palette installed in the target: ColorCount is read back from the target, as written,
// and at most 256 entries go to the kernel.
static inline void InstallPalette(BitmapDescriptor* target, const uint8_t* entries) {
    const int32_t color_count = target->ColorCount;
    if (color_count > 0) KernelSetPalette(target, entries, color_count > 256 ? 256 : color_count);
}

// One palette entry of the target (blue, green, red, unused) from a file's red, green, blue.
static inline void SetPaletteEntry(uint8_t* entry, const uint8_t* red_green_blue) {
    entry[PALETTE_BLUE] = red_green_blue[2];
    entry[PALETTE_GREEN] = red_green_blue[1];
    entry[PALETTE_RED] = red_green_blue[0];
}

// The target's fields once the file's are known and ColorCount is written, in this order: the
// palette installed, then RowLayout, OrderCode and the file's resolution.
static inline void CompleteTarget(BitmapDescriptor* target, const uint8_t* palette, int32_t order_code_on_entry,
                                  uint16_t x_resolution, uint16_t y_resolution) {
    InstallPalette(target, palette);
    target->RowLayout = ROW_LAYOUT_TOP_FIRST;
    target->OrderCode = OrderCodeAfterLoad(order_code_on_entry);
    target->XResolution = x_resolution;
    target->YResolution = y_resolution;
}

// The load's two blocks, in the first module's order: the read buffer of ReadBufferSize bytes
// (0 fails as an allocation would), then the row buffer, cleared once so that no byte of old
// heap memory reaches RowCallback. When one cannot be had the file is closed, then the read
// buffer freed, and false returned: the load gives -1.
static inline bool AllocateLoadBuffers(int32_t handle, uint32_t read_size, uint64_t row_size,
                                       uint8_t** read_bytes, uint8_t** row_bytes) {
    *read_bytes = (uint8_t*)AllocBlock(read_size);
    if (*read_bytes == 0) {
        KernelClose(handle);
        return false;
    }
    *row_bytes = (uint8_t*)AllocBlock(row_size);
    if (*row_bytes == 0) {
        KernelClose(handle);
        KernelFree(*read_bytes);
        return false;
    }
    memset(*row_bytes, 0, (size_t)row_size);
    return true;
}

// Every exit after the rows: both blocks back, then the file closed.
static inline void ReleaseLoad(int32_t handle, uint8_t* read_bytes, uint8_t* row_bytes) {
    KernelFree(read_bytes);
    KernelFree(row_bytes);
    KernelClose(handle);
}

#endif
