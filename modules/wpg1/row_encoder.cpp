#include "modules/wpg1/row_encoder.h"

#include <stddef.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modules/common/byte_words.h"
#include "modules/wpg1/wpg_layout.h"

namespace {

const uint64_t kHighBits = 0x8080808080808080ull;

// Index (0..7) of the first zero byte in memory order; the word must hold one.
inline uint32_t FirstZeroByte(uint64_t word) {
    uint64_t flags = (word - kEveryByte) & ~word & kHighBits;  // exact at the lowest zero byte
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

inline uint64_t HasZeroByte(uint64_t word) { return (word - kEveryByte) & ~word & kHighBits; }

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

// Copies of row[start] from start on, at most limit (limit >= 2, start + limit <= stride),
// the first known of them (1 to limit) already known to be copies.
uint32_t RunLength(const uint8_t* row, uint32_t start, uint32_t limit, uint32_t known = 1) {
    const uint8_t value = row[start];
    const uint64_t pattern = value * kEveryByte;
    uint32_t count = known;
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

// Room past the packets that the direct path may write on with 8-byte stores; the bytes
// there are overwritten by later packets before any flush writes them.
enum { STORE_SLACK = 32 };

// Copies count (1 to 125) row bytes from row + from, 8 at a time where the row holds 8 bytes
// from the copy's start; never reads past row byte size - 1, may write up to 7 bytes past
// the copy into the output's slack.
inline uint8_t* CopyLiterals(uint8_t* target, const uint8_t* row, uint32_t from, uint32_t count,
                             uint32_t size, uint64_t mask) {
    const uint8_t* bytes = row + from;
    if (count >= 8) {
        uint32_t k = 0;
        for (; k + 8 < count; k += 8) Store64(target + k, Load64(bytes + k) ^ mask);
        Store64(target + count - 8, Load64(bytes + count - 8) ^ mask);
    } else if (from + 8 <= size) {
        Store64(target, Load64(bytes) ^ mask);
    } else {
        for (uint32_t k = 0; k < count; ++k) target[k] = (uint8_t)(bytes[k] ^ mask);
    }
    return target + count;
}

// The literal stretch of row bytes from to to - 1, in packets of 125 from its first byte. A
// stretch of up to 16 bytes with 16 row bytes behind its start takes no branch on its
// length: the header and 16 bytes are stored and the target moves by what they hold (not
// at all for an empty stretch), up to 17 bytes into the slack.
inline uint8_t* EmitLiterals(uint8_t* target, const uint8_t* row, uint32_t from, uint32_t to,
                             uint32_t size, uint64_t mask) {
    uint32_t count = to - from;
    if (count <= 16 && from + 16 <= size) {
        target[0] = (uint8_t)count;
        Store64(target + 1, Load64(row + from) ^ mask);
        Store64(target + 9, Load64(row + from + 8) ^ mask);
        return target + count + (count != 0);
    }
    while (count > 0) {
        const uint32_t packet = count < (uint32_t)WPG_WRITER_MAX_LITERAL ? count : (uint32_t)WPG_WRITER_MAX_LITERAL;
        *target++ = (uint8_t)packet;
        target = CopyLiterals(target, row, from, packet, size, mask);
        from += packet;
        count -= packet;
    }
    return target;
}

// Bit k is set when row bytes from + k and from + k + 1 are equal, for k below 64 and pairs
// inside the row (from + k + 1 < size); every other bit is 0.
inline uint64_t EqualPairs(const uint8_t* row, uint32_t from, uint32_t size) {
    const uint8_t* bytes = row + from;
    uint64_t bits = 0;
    if ((uint64_t)from + 65 <= size) {  // the 64 pairs read bytes up to from + 64
#if defined(__SSE2__)
        for (int t = 0; t < 4; ++t) {
            const __m128i left = _mm_loadu_si128((const __m128i*)(bytes + 16 * t));
            const __m128i right = _mm_loadu_si128((const __m128i*)(bytes + 16 * t + 1));
            const uint32_t equal = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(left, right));
            bits |= (uint64_t)equal << (16 * t);
        }
        return bits;
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        for (int t = 0; t < 8; ++t) {
            const uint64_t differences = Load64(bytes + 8 * t) ^ Load64(bytes + 8 * t + 1);
            // 0x80 exactly in the bytes that are zero, then one bit per byte gathered in order.
            const uint64_t zero = ~(((differences & low7) + low7) | differences | low7);
            bits |= (((zero >> 7) * 0x0102040810204080ull) >> 56) << (8 * t);
        }
        return bits;
#endif
    }
    const uint32_t pairs = size > from + 1 ? size - from - 1 : 0;
    const uint32_t count = pairs < 64 ? pairs : 64;
    for (uint32_t k = 0; k < count; ++k) bits |= (uint64_t)(bytes[k] == bytes[k + 1]) << k;
    return bits;
}

inline uint32_t LowestBit(uint64_t word) { return (uint32_t)__builtin_ctzll(word); }

// The row straight into the output buffer, with no flush to look for, while the room left
// holds the most that the pending literal stretch and the next 64 positions can yield (two
// bytes for each byte, and a run). Runs and literal stretches are read off a mask of equal
// neighbours, 64 positions at a time: a literal stretch is the clear bits before the next
// set one, a run the set bits from there (one more copy than equal pairs). Returns the row
// position from which the appending path goes on, always where a packet ends (so with an
// empty literal buffer, as the rule has it there); size when the row is done.
uint32_t EncodeRowDirect(OutputBuffer* out, const uint8_t* row, uint32_t size, int invert) {
    const uint64_t mask = invert ? ~0ull : 0ull;
    uint8_t* target = out->bytes + out->position;
    uint8_t* const end = out->bytes + OUTPUT_BUFFER_SIZE - STORE_SLACK;
    uint32_t literal_start = 0;  // the first byte of the literal stretch not yet emitted
    uint32_t scan = 0;
    while (scan + 1 < size) {
        // Packets of 125 from a stretch's first byte are final whatever follows: out at once.
        while (scan - literal_start >= (uint32_t)WPG_WRITER_MAX_LITERAL) {
            if (end - target < WPG_WRITER_MAX_LITERAL + 1) break;
            target = EmitLiterals(target, row, literal_start, literal_start + WPG_WRITER_MAX_LITERAL, size, mask);
            literal_start += WPG_WRITER_MAX_LITERAL;
        }
        if (end - target < (ptrdiff_t)(2 * (scan - literal_start + 64) + 4)) {
            out->position = (uint32_t)(target - out->bytes);
            return literal_start;
        }
        // Nine equal bytes begin a long run: counted straight from the row.
        if (scan + 9 <= size && Load64(row + scan + 1) == row[scan] * kEveryByte) {
            target = EmitLiterals(target, row, literal_start, scan, size, mask);
            uint32_t limit = size - scan;
            if (limit > WPG_WRITER_MAX_RUN) limit = WPG_WRITER_MAX_RUN;
            const uint32_t copies = RunLength(row, scan, limit, 9);
            target[0] = (uint8_t)(WPG_PACKET_RUN_FLAG | copies);
            target[1] = (uint8_t)(row[scan] ^ mask);
            target += 2;
            scan += copies;
            literal_start = scan;
            continue;
        }
        const uint32_t base = scan;
        const uint64_t window = EqualPairs(row, base, size);
        const uint32_t pairs_left = size - 1 - base;
        const uint32_t valid = pairs_left < 64 ? pairs_left : 64;
        for (;;) {
            const uint32_t offset = scan - base;
            if (offset >= valid) break;
            const uint64_t ahead = window >> offset;
            if (ahead == 0) {  // no run begins before the window's end
                scan = base + valid;
                break;
            }
            const uint32_t literal = LowestBit(ahead);
            const uint32_t run_start = scan + literal;
            target = EmitLiterals(target, row, literal_start, run_start, size, mask);
            const uint64_t unequal = ~(ahead >> literal);
            const uint32_t pairs = unequal == 0 ? 64 : LowestBit(unequal);
            uint32_t copies = pairs + 1;
            if (offset + literal + pairs >= valid && pairs_left > 64) {
                // The run reaches the window's end and the row goes on: counted from the row.
                uint32_t limit = size - run_start;
                if (limit > WPG_WRITER_MAX_RUN) limit = WPG_WRITER_MAX_RUN;
                copies = RunLength(row, run_start, limit, copies < limit ? copies : limit);
            }
            target[0] = (uint8_t)(WPG_PACKET_RUN_FLAG | copies);
            target[1] = (uint8_t)(row[run_start] ^ mask);
            target += 2;
            scan = run_start + copies;
            literal_start = scan;
        }
    }
    // The last stretch: its bytes and a header for every 125 of them.
    const uint32_t rest = size - literal_start;
    if (end - target < (ptrdiff_t)(rest + rest / WPG_WRITER_MAX_LITERAL + 1)) {
        out->position = (uint32_t)(target - out->bytes);
        return literal_start;
    }
    target = EmitLiterals(target, row, literal_start, size, size, mask);
    out->position = (uint32_t)(target - out->bytes);
    return size;
}

}  // namespace

int EncodeRow(OutputBuffer* out, const uint8_t* row, int32_t stride, int invert) {
    if (stride <= 0) return 1;
    const uint32_t size = (uint32_t)stride;
    // The direct path leaves the buffer short of full; near its end the appends go on.
    uint32_t scan = EncodeRowDirect(out, row, size, invert);
    const uint8_t mask = invert ? 0xFF : 0x00;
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
