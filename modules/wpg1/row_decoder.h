// The row decoder: turns the packets of the read buffer into rows in the row buffer, one row
// of stride bytes at a time, and hands each to a delivery function.
//
// Contract: a row ends when its packets produced stride bytes or at a repeat-row packet, whose
// count of further rows is then delivered without a packet, each over the row buffer as the
// row before left it. Bytes past the row buffer's capacity are dropped; only the file's last
// row may run past its stride (0 for any other). Row data that runs out before the last row
// ends the decode with -9. Reads happen exactly where taking byte by byte puts them. The row
// buffer holds at least stride + 16 bytes. Both buffers are brought up to date before each
// delivery and on return.
#ifndef WPG_READER_ROW_DECODER_H
#define WPG_READER_ROW_DECODER_H

#include <stdint.h>

#include "modules/wpg1/row_data.h"

// The row being decoded: bytes that would land past the buffer's end are dropped.
typedef struct RowBuffer {
    uint8_t* bytes;
    uint32_t capacity;
    uint32_t position;  // row position: bytes the packets of this row produced so far
} RowBuffer;

// Hands row row_index, now in the row buffer, on; a result other than 1 ends the decode with it.
typedef int32_t (*RowDeliveryFunction)(const void* context, uint32_t row_index);

// Decodes and delivers height rows of stride bytes; returns 1, -9, 0 or a delivery's result.
int32_t DecodeRows(Wpg1RowData* in, RowBuffer* row, uint32_t height, uint32_t stride,
                   RowDeliveryFunction deliver, const void* context);

#endif
