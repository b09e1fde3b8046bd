// The row decoder: turns the row data of a Bitmap_Data record into rows of stride bytes at the
// file's depth, one at a time in the one row buffer, and hands each to a delivery function.
//
// Contract: uncompressed data is rows of stride bytes back to back. Run-length data is one
// stream of codes over all rows (wpg2_layout.h): a code's bytes run on into the next row, a
// repeat-row code delivers the row buffer as the row before left it, and after an XOR code (one
// byte) each byte to the row's end takes the byte above from the row buffer before overwriting
// it, so the buffer holds nothing but the row. A repeat-row code right after an XOR code
// leaves the XOR on for the row after the repeated ones, as GraphicsMagick reads it.
// The row above the first is the buffer as given (the loader clears it). What the codes give
// past the last row is dropped. Row data that runs out before the last row is complete, an
// element size outside 1 to 8 and a repeat-row code inside a row end the decode with -9.
#ifndef WPG_WPG2_ROW_DECODER_H
#define WPG_WPG2_ROW_DECODER_H

#include <stdint.h>

#include "modules/wpg2/row_data.h"

// Hands row row_index, now in the row buffer, on; a result other than 1 ends the decode with it.
typedef int32_t (*Wpg2RowDelivery)(const void* context, uint32_t row_index);

// Decodes and delivers height rows; returns 1, -9 or a delivery's result.
int32_t DecodeWpg2Rows(Wpg2RowData* in, uint8_t* row, uint32_t stride, uint32_t height,
                       uint32_t compression, Wpg2RowDelivery deliver, const void* context);

#endif
