/*
 * Moves one full load to the file and restarts filling at byte 0.
 */
#include "modules/wpg1/output_buffer.h"

#include "wpgfilter/kernel_services.h"

int FlushOutput(OutputBuffer* out) {
    // The 65536th load would end at 2147483648, above 2147483645, so it is refused unwritten.
    if ((uint64_t)out->flushed + OUTPUT_BUFFER_SIZE > kMaxPacketEnd) return 0;
    if (KernelWrite(out->handle, out->bytes, OUTPUT_BUFFER_SIZE) != OUTPUT_BUFFER_SIZE) return 0;
    out->flushed += OUTPUT_BUFFER_SIZE;
    out->position = 0;
    return 1;
}
