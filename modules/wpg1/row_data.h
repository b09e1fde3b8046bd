// The loader's read buffer over the file's row data: ReadBufferSize bytes, refilled by one
// KernelRead of the whole size the moment its last byte is taken.
//
// Contract: position <= valid <= size. Bytes from valid on were not brought by the last fill:
// once the position reaches valid below size, the file has ended. A read that fails counts
// as one that brought nothing.
#ifndef WPG_MODULES_WPG1_ROW_DATA_H
#define WPG_MODULES_WPG1_ROW_DATA_H

#include <stdint.h>

#include "wpgfilter/kernel_services.h"

typedef struct Wpg1RowData {
    int32_t handle;
    uint8_t* bytes;
    uint32_t size;      // ReadBufferSize
    uint32_t position;  // read position: the next byte to take
    uint32_t valid;     // bytes the last fill brought; past them the file has ended
} Wpg1RowData;

// Reads the next size bytes of the file into the buffer and takes again from its first byte.
static inline void FillWpg1RowData(Wpg1RowData* in) {
    int32_t count = KernelRead(in->handle, in->bytes, in->size);
    if (count < 0) count = 0;
    in->valid = (uint32_t)count > in->size ? in->size : (uint32_t)count;
    in->position = 0;
}

// Takes one byte; the refill follows the taking of the buffer's last byte at once.
// False when the row data has run out.
static inline bool TakeByte(Wpg1RowData* in, uint8_t* byte) {
    if (in->position >= in->valid) return false;
    *byte = in->bytes[in->position++];
    if (in->position == in->size) FillWpg1RowData(in);
    return true;
}

#endif
