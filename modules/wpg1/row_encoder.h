// The row encoder: packs one row of stride bytes into literal packets of 1 to 125 bytes and
// run packets of 2 to 126 copies, appended to the saver's output buffer.
//
// Contract: rows are packed independently; two equal neighbours always go into a run, a
// stretch of equal bytes is cut into runs of 126 from its first byte, and a literal stretch
// into packets of 125 from its first byte. With invert set every data byte is complemented;
// headers never are. The row is never read past byte stride - 1. Returns 1, or 0 when a
// flush failed (the encoder stops at once, possibly mid-packet).
#ifndef WPG_WRITER_ROW_ENCODER_H
#define WPG_WRITER_ROW_ENCODER_H

#include <stdint.h>

#include "modules/wpg1/output_buffer.h"

int EncodeRow(OutputBuffer* out, const uint8_t* row, int32_t stride, int invert);

#endif
