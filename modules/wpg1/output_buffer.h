// The saver's 32768-byte output buffer: the next stretch of the file, filled from byte 0 and
// written whole through KernelWrite the moment it is full.
//
// Contract: between two appends the position is below 32768. A flush that writes fewer bytes
// than asked, or that would carry the file's packets past the 2^31 - 1 bytes a signed 32-bit
// file position reaches (less the two bytes of the end record), is a write failure and
// nothing more may be written.
#ifndef WPG_WRITER_OUTPUT_BUFFER_H
#define WPG_WRITER_OUTPUT_BUFFER_H

#include <stdint.h>

enum {
    OUTPUT_BUFFER_SIZE = 32768,
    END_RECORD_SIZE = 2
};

// The largest offset just past the last packet for which the whole file stays addressable.
static const uint32_t kMaxPacketEnd = 0x7FFFFFFFu - END_RECORD_SIZE;

typedef struct OutputBuffer {
    int32_t handle;
    uint8_t* bytes;     // OUTPUT_BUFFER_SIZE bytes
    uint32_t position;  // next byte to store
    uint32_t flushed;   // bytes already written to the file by full loads
} OutputBuffer;

// Writes the full buffer; returns 1, or 0 on a write failure.
int FlushOutput(OutputBuffer* out);

#endif
