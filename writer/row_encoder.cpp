#include "writer/row_encoder.h"

#include <string.h>

#include "filter/kernel_services.h"
#include "reader/wpg_layout.h"

int FlushOutput(OutputBuffer* out) {
    if ((uint64_t)out->flushed + OUTPUT_BUFFER_SIZE > kMaxPacketEnd) return 0;
    if (KernelWrite(out->handle, out->bytes, OUTPUT_BUFFER_SIZE) != OUTPUT_BUFFER_SIZE) return 0;
    out->flushed += OUTPUT_BUFFER_SIZE;
    out->position = 0;
    return 1;
}

namespace {

const uint64_t kLowBits = 0x0101010101010101ull;
const uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t Load64(const uint8_t* bytes) {
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

// Index (0..7) of the first zero byte in memory order; the word must hold one.
inline uint32_t FirstZeroByte(uint64_t word) {
    uint64_t flags = (word - kLowBits) & ~word & kHighBits;  // exact at the lowest zero byte
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return (uint32_t)__builtin_clzll(flags) / 8;
#else
    return (uint32_t)__builtin_ctzll(flags) / 8;
#endif
}

// Index (0..7) of the first non-zero byte in memory order; the word must hold one.
inline uint32_t FirstNonZeroByte(uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return (uint32_t)__builtin_clzll(word) / 8;
#else
    return (uint32_t)__builtin_ctzll(word) / 8;
#endif
}

inline uint64_t HasZeroByte(uint64_t word) { return (word - kLowBits) & ~word & kHighBits; }

// First j >= from with row[j] == row[j + 1] and j + 1 < stride; stride when there is none.
uint32_t FindRunStart(const uint8_t* row, uint32_t from, uint32_t stride) {
    uint32_t j = from;
    // Loads of row[j..j+8] stay inside the row while j + 9 <= stride.
    while (j + 9 <= stride) {
        uint64_t differences = Load64(row + j) ^ Load64(row + j + 1);
        if (HasZeroByte(differences)) return j + FirstZeroByte(differences);
        j += 8;
    }
    for (; j + 1 < stride; ++j) {
        if (row[j] == row[j + 1]) return j;
    }
    return stride;
}

// Copies of row[start] from start on, at most limit (limit >= 2, start + limit <= stride).
uint32_t RunLength(const uint8_t* row, uint32_t start, uint32_t limit) {
    const uint8_t value = row[start];
    const uint64_t pattern = value * kLowBits;
    uint32_t count = 1;
    while (count + 8 <= limit) {
        uint64_t differences = Load64(row + start + count) ^ pattern;
        if (differences != 0) return count + FirstNonZeroByte(differences);
        count += 8;
    }
    while (count < limit && row[start + count] == value) ++count;
    return count;
}

inline int AppendByte(OutputBuffer* out, uint8_t byte) {
    out->bytes[out->position++] = byte;
    return out->position < OUTPUT_BUFFER_SIZE || FlushOutput(out);
}

// Appends count row bytes, complemented when invert is set, a buffer's room at a time.
int AppendBytes(OutputBuffer* out, const uint8_t* bytes, uint32_t count, int invert) {
    while (count > 0) {
        uint32_t room = OUTPUT_BUFFER_SIZE - out->position;
        uint32_t chunk = count < room ? count : room;
        uint8_t* target = out->bytes + out->position;
        if (invert) {
            for (uint32_t k = 0; k < chunk; ++k) target[k] = (uint8_t)~bytes[k];
        } else {
            memcpy(target, bytes, chunk);
        }
        out->position += chunk;
        bytes += chunk;
        count -= chunk;
        if (out->position == OUTPUT_BUFFER_SIZE && !FlushOutput(out)) return 0;
    }
    return 1;
}

// A literal stretch goes out in packets of 125 from its first byte, the rest in one more.
int AppendLiterals(OutputBuffer* out, const uint8_t* bytes, uint32_t count, int invert) {
    while (count > 0) {
        uint32_t packet = count < (uint32_t)WPG_WRITER_MAX_LITERAL ? count : (uint32_t)WPG_WRITER_MAX_LITERAL;
        if (!AppendByte(out, (uint8_t)packet) || !AppendBytes(out, bytes, packet, invert)) return 0;
        bytes += packet;
        count -= packet;
    }
    return 1;
}

}  // namespace

int EncodeRow(OutputBuffer* out, const uint8_t* row, int32_t stride, int invert) {
    if (stride <= 0) return 1;
    const uint32_t size = (uint32_t)stride;
    const uint8_t mask = invert ? 0xFF : 0x00;
    uint32_t scan = 0;
    while (scan < size) {
        const uint32_t run_start = FindRunStart(row, scan, size);
        if (!AppendLiterals(out, row + scan, run_start - scan, invert)) return 0;
        if (run_start == size) break;
        uint32_t limit = size - run_start;
        if (limit > WPG_WRITER_MAX_RUN) limit = WPG_WRITER_MAX_RUN;
        const uint32_t copies = RunLength(row, run_start, limit);
        if (!AppendByte(out, (uint8_t)(WPG_PACKET_RUN_FLAG | copies))) return 0;
        if (!AppendByte(out, (uint8_t)(row[run_start] ^ mask))) return 0;
        scan = run_start + copies;
    }
    return 1;
}
