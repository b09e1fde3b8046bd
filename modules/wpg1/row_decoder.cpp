#include "modules/wpg1/row_decoder.h"

#include <string.h>

#include "modules/common/byte_words.h"
#include "wpgfilter/result_codes.h"
#include "modules/wpg1/wpg_layout.h"

namespace {

// The longest packet: a literal header and 127 bytes. While at least this much lies in the
// read buffer, a packet is decoded straight from it with no refill in between.
enum { LONGEST_PACKET = 128 };

// Fills count bytes of value from the row position on, dropping those past the buffer's end.
inline void ProduceRun(RowBuffer* row, uint8_t value, uint32_t count) {
    if (row->position < row->capacity) {
        uint32_t room = row->capacity - row->position;
        memset(row->bytes + row->position, value, count < room ? count : room);
    }
    row->position += count;
}

// Copies count bytes from the row position on, dropping those past the buffer's end.
inline void ProduceCopy(RowBuffer* row, const uint8_t* bytes, uint32_t count) {
    if (row->position < row->capacity) {
        uint32_t room = row->capacity - row->position;
        memcpy(row->bytes + row->position, bytes, count < room ? count : room);
    }
    row->position += count;
}

// Takes the count bytes of a literal packet, a buffer's worth at a time.
bool TakeLiteral(Wpg1RowData* in, RowBuffer* row, uint32_t count) {
    while (count > 0) {
        uint32_t available = in->valid - in->position;
        if (available == 0) return false;
        uint32_t chunk = count < available ? count : available;
        ProduceCopy(row, in->bytes + in->position, chunk);
        in->position += chunk;
        count -= chunk;
        if (in->position == in->size) FillWpg1RowData(in);
    }
    return true;
}

enum PacketOutcome { PACKET_DONE, PACKET_REPEAT, PACKET_TRUNCATED };

// Decodes one packet byte by byte through TakeByte, so reads happen exactly where they fall.
PacketOutcome DecodePacketSlow(Wpg1RowData* in, RowBuffer* row, uint32_t* repeat_count) {
    uint8_t head, operand;
    if (!TakeByte(in, &head)) return PACKET_TRUNCATED;
    if (head == WPG_PACKET_REPEAT_ROW) {
        if (!TakeByte(in, &operand)) return PACKET_TRUNCATED;
        *repeat_count = operand;
        return PACKET_REPEAT;
    }
    if (head & WPG_PACKET_RUN_FLAG) {
        if (!TakeByte(in, &operand)) return PACKET_TRUNCATED;
        uint32_t count = head == WPG_PACKET_WHITE_FILL ? operand : (head & WPG_PACKET_COUNT_MASK);
        uint8_t value = head == WPG_PACKET_WHITE_FILL ? 0xFF : operand;
        ProduceRun(row, value, count);
        return PACKET_DONE;
    }
    return TakeLiteral(in, row, head) ? PACKET_DONE : PACKET_TRUNCATED;
}

// Short packets go out as one 8-byte store that ends where the packet ends; its first bytes
// are the row's own bytes just before the packet, kept in a register, so every byte receives
// exactly what the packets give it and nothing past the packet is touched.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
enum { SHORT_PACKET_PATH = 1 };
#else
enum { SHORT_PACKET_PATH = 0 };
#endif
enum { SHORT_PACKET_MAX = 8 };

// Decodes packets straight from the read buffer while a whole packet surely lies in it and
// taking it cannot reach the buffer's end (so no refill falls inside); stops at the end of
// the row or at a repeat-row packet. The row buffer holds at least stride + 16 bytes, so the
// 8-byte store of a short packet that starts below the stride stays inside it.
PacketOutcome DecodePacketsFast(Wpg1RowData* in, RowBuffer* row, uint32_t stride,
                                uint32_t* repeat_count) {
    const uint8_t* const bytes = in->bytes;
    uint8_t* const out = row->bytes;
    uint32_t next = in->position;
    const uint32_t safe_end = in->valid - LONGEST_PACKET;  // callers ensure valid > position + LONGEST_PACKET
    PacketOutcome outcome = PACKET_DONE;
    uint32_t position = row->position;
    // The row's last 8 bytes before the position, once there are 8.
    uint64_t tail = position >= SHORT_PACKET_MAX && position < stride ? Load64(out + position - 8) : 0;
    while (position < stride && next < safe_end) {
        const uint32_t head = bytes[next];
        const uint32_t count = head & WPG_PACKET_COUNT_MASK;
        // A run or literal of 1 to 8 bytes (0x00 and 0x80 have count 0 and go below).
        if (SHORT_PACKET_PATH && count - 1 < (uint32_t)SHORT_PACKET_MAX && position >= SHORT_PACKET_MAX) {
            const uint64_t run_mask = 0 - (uint64_t)(head >> 7);
            // A literal's 8 loaded bytes may reach past the packet: next < safe_end keeps them
            // inside the bytes the fill brought, and the shift below drops the surplus.
            const uint64_t word = ((bytes[next + 1] * kEveryByte) & run_mask) |
                                  (Load64(bytes + next + 1) & ~run_mask);
            // Branch-free advance: 1 + count for a literal, and for a run (mask all ones)
            // 1 + count + (1 - count) = 2, its head and value byte.
            next += 1 + count + ((1 - count) & (uint32_t)run_mask);
            const uint32_t shift = 8 * count;  // 8 to 64
            // Split in two so that no shift is by 64 (undefined); a count of 8 keeps no old byte.
            tail = ((tail >> (shift - 8)) >> 8) | (word << (64 - shift));
            position += count;
            // The store starts up to 7 bytes before the packet, over the row's own bytes kept
            // in tail, so they get their values again; position >= 8 keeps it inside the row.
            Store64(out + position - 8, tail);
            continue;
        }
        ++next;
        if (head == WPG_PACKET_REPEAT_ROW) {
            *repeat_count = bytes[next++];
            outcome = PACKET_REPEAT;
            break;
        }
        // The row's last 8 bytes afterwards, taken from the packet when it wrote 8 or more:
        // reading them back from the row at once would wait for the stores to land.
        uint64_t last_eight;
        uint32_t produced;
        const uint8_t* literal = nullptr;
        if (head & WPG_PACKET_RUN_FLAG) {
            const uint8_t operand = bytes[next++];
            const uint8_t value = head == WPG_PACKET_WHITE_FILL ? 0xFF : operand;
            produced = head == WPG_PACKET_WHITE_FILL ? operand : count;
            last_eight = value * kEveryByte;
        } else {
            produced = head;
            literal = bytes + next;
            next += head;
            last_eight = head >= 8 ? Load64(bytes + next - 8) : 0;
        }
        if (produced >= 8 && position + produced <= row->capacity) {
            // Whole words, the last one ending at the packet's end.
            uint8_t* const to = out + position;
            uint32_t k = 0;
            if (literal == nullptr) {
                for (; k + 8 < produced; k += 8) Store64(to + k, last_eight);
            } else {
                for (; k + 8 < produced; k += 8) Store64(to + k, Load64(literal + k));
            }
            Store64(to + produced - 8, last_eight);
            position += produced;
        } else {
            row->position = position;
            if (literal == nullptr) {
                ProduceRun(row, (uint8_t)last_eight, produced);
            } else {
                ProduceCopy(row, literal, produced);
            }
            position = row->position;
        }
        if (position >= SHORT_PACKET_MAX && position < stride) {
            tail = produced >= 8 ? last_eight : Load64(out + position - 8);
        }
    }
    row->position = position;
    in->position = next;
    return outcome;
}

}  // namespace

int32_t DecodeRows(Wpg1RowData* read_buffer, RowBuffer* row_buffer, uint32_t height, uint32_t stride,
                   RowDeliveryFunction deliver, const void* context) {
    // Decoded from copies of their own: a store into the row bytes could otherwise be taken
    // for one into these fields, which would then be read again after every packet.
    Wpg1RowData in = *read_buffer;
    RowBuffer row = *row_buffer;
    uint32_t pending_repeats = 0;
    int32_t result = RESULT_SUCCESS;
    for (uint32_t row_index = 0; row_index < height && result == RESULT_SUCCESS; ++row_index) {
        row.position = 0;
        bool delivered = false;
        PacketOutcome outcome = PACKET_DONE;
        while (row.position < stride) {
            if (pending_repeats > 0) {
                --pending_repeats;
                delivered = true;
                break;
            }
            if (in.valid - in.position > LONGEST_PACKET) {
                outcome = DecodePacketsFast(&in, &row, stride, &pending_repeats);
            }
            if (outcome == PACKET_DONE && row.position < stride) {
                outcome = DecodePacketSlow(&in, &row, &pending_repeats);
            }
            if (outcome != PACKET_DONE) break;
        }
        *read_buffer = in;
        *row_buffer = row;
        if (outcome == PACKET_TRUNCATED) return RESULT_BAD_FILE;
        if (outcome == PACKET_REPEAT) delivered = true;
        // Only the file's last row may run past its stride.
        if (!delivered && row.position != stride && row_index + 1 != height) {
            return RESULT_ROW_OVERRUN;
        }
        result = deliver(context, row_index);
    }
    return result;
}
