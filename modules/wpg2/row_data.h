// The read buffer over a bitmap's row data: ReadBufferSize bytes, refilled by one KernelRead
// of the whole size the moment its last byte is taken, and never past the Bitmap_Data record:
// bytes beyond the record's length belong to other records and are not row data.
//
// Contract: position <= valid <= size. Once the position reaches valid below size, or the
// record has been read to its end, the row data has ended. A read that fails counts as one
// that brought nothing; no read is made once the record's bytes are all brought.
#ifndef WPG_WPG2_ROW_DATA_H
#define WPG_WPG2_ROW_DATA_H

#include <stdint.h>

typedef struct Wpg2RowData {
    int32_t handle;
    uint8_t* bytes;
    uint32_t size;      // ReadBufferSize
    uint32_t position;  // the next byte to take
    uint32_t valid;     // bytes of row data the last fill brought
    uint32_t left;      // bytes of the record no fill has brought yet
} Wpg2RowData;

// Reads the next size bytes of the file and takes again from the buffer's first byte.
void FillRowData(Wpg2RowData* in);

// Takes one byte; the refill follows the taking of the buffer's last byte at once.
// False when the row data has run out.
static inline bool TakeRowByte(Wpg2RowData* in, uint8_t* byte) {
    if (in->position >= in->valid) return false;
    *byte = in->bytes[in->position++];
    if (in->position == in->size) FillRowData(in);
    return true;
}

#endif
