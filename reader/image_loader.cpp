#include "reader/image_loader.h"

#include <string.h>

#include "filter/block_alloc.h"
#include "filter/kernel_services.h"
#include "filter/result_codes.h"
#include "reader/header_scan.h"
#include "reader/wpg_layout.h"

namespace {

// The longest packet: a literal header and 127 bytes. While at least this much lies in the
// read buffer, a packet is decoded straight from it with no refill in between.
enum { LONGEST_PACKET = 128 };

// The read buffer over the file's row data.
struct ReadBuffer {
    int32_t handle;
    uint8_t* bytes;
    uint32_t size;      // ReadBufferSize
    uint32_t position;  // read position: the next byte to take
    uint32_t valid;     // bytes the last fill brought; past them the file has ended
};

void Fill(ReadBuffer* in) {
    int32_t count = KernelRead(in->handle, in->bytes, in->size);
    if (count < 0) count = 0;
    in->valid = (uint32_t)count > in->size ? in->size : (uint32_t)count;
    in->position = 0;
}

// Takes one byte; the refill follows the taking of the buffer's last byte at once.
// False when the row data has run out.
bool TakeByte(ReadBuffer* in, uint8_t* byte) {
    if (in->position >= in->valid) return false;
    *byte = in->bytes[in->position++];
    if (in->position == in->size) Fill(in);
    return true;
}

// The row being decoded: bytes that would land past the buffer's end are dropped.
struct RowBuffer {
    uint8_t* bytes;
    uint32_t capacity;
    uint32_t position;  // row position: bytes the packets of this row produced so far
};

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
bool TakeLiteral(ReadBuffer* in, RowBuffer* row, uint32_t count) {
    while (count > 0) {
        uint32_t available = in->valid - in->position;
        if (available == 0) return false;
        uint32_t chunk = count < available ? count : available;
        ProduceCopy(row, in->bytes + in->position, chunk);
        in->position += chunk;
        count -= chunk;
        if (in->position == in->size) Fill(in);
    }
    return true;
}

enum PacketOutcome { PACKET_DONE, PACKET_REPEAT, PACKET_TRUNCATED };

// Decodes one packet byte by byte through TakeByte, so reads happen exactly where they fall.
PacketOutcome DecodePacketSlow(ReadBuffer* in, RowBuffer* row, uint32_t* repeat_count) {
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

inline uint64_t Load64(const uint8_t* bytes) {
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
    return word;
}

inline void Store64(uint8_t* bytes, uint64_t word) { memcpy(bytes, &word, sizeof word); }

// Short packets go out as one 8-byte store that ends where the packet ends; its first bytes
// are the row's own bytes just before the packet, kept in a register, so every byte receives
// exactly what the packets give it and nothing past the packet is touched.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
enum { SHORT_PACKET_PATH = 1 };
#else
enum { SHORT_PACKET_PATH = 0 };
#endif
enum { SHORT_PACKET_MAX = 8 };
const uint64_t kEveryByte = 0x0101010101010101ull;

// Decodes packets straight from the read buffer while a whole packet surely lies in it and
// taking it cannot reach the buffer's end (so no refill falls inside); stops at the end of
// the row or at a repeat-row packet. The row buffer holds at least stride + 16 bytes, so the
// 8-byte store of a short packet that starts below the stride stays inside it.
PacketOutcome DecodePacketsFast(ReadBuffer* in, RowBuffer* row, uint32_t stride,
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
            const uint64_t word = ((bytes[next + 1] * kEveryByte) & run_mask) |
                                  (Load64(bytes + next + 1) & ~run_mask);
            // A run takes its value byte, a literal its count of bytes.
            next += 1 + count + ((1 - count) & (uint32_t)run_mask);
            const uint32_t shift = 8 * count;  // 8 to 64
            tail = ((tail >> (shift - 8)) >> 8) | (word << (64 - shift));
            position += count;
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

struct Delivery {
    const LoadRequest* request;
    BitmapDescriptor* target;
    const uint8_t* row;
};

int32_t Deliver(const Delivery* delivery, uint32_t row_index) {
    int32_t flags = 3;
    if (row_index == 0) flags += 4;
    // The target's Height is read at every delivery; it only decides the last-row flag.
    if ((int64_t)row_index == (int64_t)delivery->target->Height - 1) flags += 8;
    const LoadRequest* request = delivery->request;
    return request->RowCallback(request->CallbackContext, delivery->target, delivery->row, flags,
                                (int32_t)row_index, 1, request->CallbackData);
}

// Decodes and delivers every row; returns the load's result.
int32_t DecodeRows(ReadBuffer* in, RowBuffer* row, const WpgImageInfo* info, uint32_t stride,
                   const Delivery* delivery) {
    uint32_t pending_repeats = 0;
    for (uint32_t row_index = 0; row_index < info->Height; ++row_index) {
        row->position = 0;
        bool delivered = false;
        while (row->position < stride) {
            if (pending_repeats > 0) {
                --pending_repeats;
                delivered = true;
                break;
            }
            PacketOutcome outcome = PACKET_DONE;
            if (in->valid - in->position > LONGEST_PACKET) {
                outcome = DecodePacketsFast(in, row, stride, &pending_repeats);
            }
            if (outcome == PACKET_DONE && row->position < stride) {
                outcome = DecodePacketSlow(in, row, &pending_repeats);
            }
            if (outcome == PACKET_TRUNCATED) return RESULT_BAD_FILE;
            if (outcome == PACKET_REPEAT) {
                delivered = true;
                break;
            }
        }
        // Only the file's last row may run past its stride.
        if (!delivered && row->position != stride && row_index + 1 != info->Height) {
            return RESULT_ROW_OVERRUN;
        }
        int32_t result = Deliver(delivery, row_index);
        if (result != 1) return result;
    }
    return RESULT_SUCCESS;
}

bool AcceptedTargetDepth(int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

}  // namespace

int32_t RunImageLoad(const LoadRequest* request) {
    BitmapDescriptor* const target = request->Bitmap;
    const int32_t order_code_on_entry = target->OrderCode;
    uint8_t palette_table[WPG_PALETTE_ENTRIES][4];
    memset(palette_table, 0, sizeof palette_table);

    if (!AcceptedTargetDepth(target->BitsPerPixel)) return RESULT_UNSUPPORTED_DEPTH;

    const int32_t handle = KernelOpen(request->FileName, KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle == -1) return RESULT_OPEN_FAILED;

    // Entries no color map defines stay zero: a 1-bit file without one gets black, white.
    WpgImageInfo info;
    memset(&info, 0, sizeof info);
    if (!ScanWpgHeader(handle, &info, 1)) {
        KernelClose(handle);
        return RESULT_BAD_FILE;
    }

    const uint32_t stride = (uint32_t)WpgStride((int32_t)info.Width, (int32_t)info.Depth);
    if (info.Depth == 1) {
        // Only the red byte of entry 0 decides between black, white and white, black.
        const uint8_t first = info.Palette[0][0] != 0 ? 0xFF : 0x00;
        memset(palette_table[0], first, 3);
        memset(palette_table[1], first ^ 0xFF, 3);
        target->ColorCount = 2;
    } else if (info.Depth == 4 || info.Depth == 8) {
        for (int32_t i = 0; i < info.PaletteCount; ++i) {
            palette_table[i][PALETTE_BLUE] = info.Palette[i][2];
            palette_table[i][PALETTE_GREEN] = info.Palette[i][1];
            palette_table[i][PALETTE_RED] = info.Palette[i][0];
        }
        target->ColorCount = info.PaletteCount;
    } else {
        KernelClose(handle);
        return RESULT_BAD_FILE;
    }

    // ColorCount is read back from the target, as installed.
    const int32_t color_count = target->ColorCount;
    if (color_count > 0) {
        KernelSetPalette(target, &palette_table[0][0],
                         color_count > WPG_PALETTE_ENTRIES ? WPG_PALETTE_ENTRIES : color_count);
    }
    target->RowLayout = 1;
    target->OrderCode = (order_code_on_entry == 0 || order_code_on_entry == 1) ? order_code_on_entry : 1;
    target->XResolution = info.XResolution;
    target->YResolution = info.YResolution;

    // A ReadBufferSize of 0 cannot hold a byte: it fails here as an allocation would.
    const uint32_t read_size = request->ReadBufferSize;
    uint8_t* const read_bytes = (uint8_t*)AllocBlock(read_size);
    if (read_bytes == nullptr) {
        KernelClose(handle);
        return RESULT_NO_MEMORY;
    }

    // 4 x max(file width, target width) + 16; a negative target width counts as 0.
    const uint64_t target_width = target->Width < 0 ? 0 : (uint64_t)target->Width;
    const uint64_t wider = info.Width > target_width ? info.Width : target_width;
    const uint64_t row_size = 4 * wider + 16;
    uint8_t* const row_bytes = (uint8_t*)AllocBlock(row_size);
    if (row_bytes == nullptr) {
        KernelClose(handle);
        KernelFree(read_bytes);
        return RESULT_NO_MEMORY;
    }
    // Cleared once, so no byte of old heap memory ever reaches RowCallback.
    memset(row_bytes, 0, (size_t)row_size);

    ReadBuffer in = {handle, read_bytes, read_size, 0, 0};
    Fill(&in);
    RowBuffer row = {row_bytes, (uint32_t)row_size, 0};
    const Delivery delivery = {request, target, row_bytes};
    const int32_t result = DecodeRows(&in, &row, &info, stride, &delivery);

    KernelFree(read_bytes);
    KernelFree(row_bytes);
    KernelClose(handle);
    return result;
}
