#include "modules/wpg2/row_decoder.h"

#include <string.h>

#include "wpgfilter/result_codes.h"
#include "modules/wpg2/wpg2_layout.h"

namespace {

// What a code has yet to produce; it may carry over into the next rows.
enum ProduceKind { PRODUCE_NOTHING, PRODUCE_COPY, PRODUCE_FILL };

struct Decoder {
    Wpg2RowData* in;
    uint8_t* row;
    uint32_t stride;
    uint32_t element_size;
    uint8_t last_run[WPG2_ELEMENT_SIZE_MAX];  // the last run's element, 00 past its size
    ProduceKind kind;
    uint64_t left;                            // bytes the current code has yet to produce
    uint8_t pattern[WPG2_ELEMENT_SIZE_MAX];   // a fill's element
    uint32_t phase;                           // the fill's next byte within its element
    bool xor_above;                           // an XOR code holds for the row being built
};

enum RowOutcome { ROW_COMPLETE, ROW_REPEAT, ROW_FAILED };

// Takes count bytes of the stream into the row from position on, as they are or XORed with
// the byte above; false when the row data runs out first.
bool TakeBytes(Decoder* d, uint32_t position, uint32_t count, bool xor_above) {
    Wpg2RowData* in = d->in;
    uint8_t* out = d->row + position;
    while (count > 0) {
        const uint32_t available = in->valid - in->position;
        if (available == 0) return false;
        const uint32_t chunk = count < available ? count : available;
        const uint8_t* from = in->bytes + in->position;
        if (xor_above) {
            for (uint32_t i = 0; i < chunk; ++i) out[i] ^= from[i];
        } else {
            memcpy(out, from, chunk);
        }
        out += chunk;
        count -= chunk;
        in->position += chunk;
        if (in->position == in->size) FillRowData(in);
    }
    return true;
}

void Fill(Decoder* d, uint32_t position, uint32_t count) {
    uint8_t* out = d->row + position;
    if (d->element_size == 1 && !d->xor_above) {
        memset(out, d->pattern[0], count);
        return;
    }
    uint32_t phase = d->phase;
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = d->xor_above ? (uint8_t)(out[i] ^ d->pattern[phase]) : d->pattern[phase];
        if (++phase == d->element_size) phase = 0;
    }
    d->phase = phase;
}

// Takes the next n + 1 count byte of a code; false when the row data has run out.
bool TakeCount(Decoder* d, uint32_t* count) {
    uint8_t n;
    if (!TakeRowByte(d->in, &n)) return false;
    *count = (uint32_t)n + 1;
    return true;
}

void StartFill(Decoder* d, const uint8_t* element, uint32_t elements) {
    memcpy(d->pattern, element, WPG2_ELEMENT_SIZE_MAX);
    d->phase = 0;
    d->kind = PRODUCE_FILL;
    d->left = (uint64_t)elements * d->element_size;
}

// Reads one code and sets up what it produces. *repeat is set for a repeat-row code.
RowOutcome StartCode(Decoder* d, uint32_t position, uint32_t* repeat) {
    uint8_t code;
    if (!TakeRowByte(d->in, &code)) return ROW_FAILED;
    uint32_t count;
    if (code <= WPG2_CODE_LITERAL_MAX) {
        d->kind = PRODUCE_COPY;
        d->left = ((uint64_t)code + 1) * d->element_size;
        return ROW_COMPLETE;
    }
    if (code >= WPG2_CODE_RUN_FLAG && code <= WPG2_CODE_RUN_MAX) {
        uint8_t element[WPG2_ELEMENT_SIZE_MAX] = {0};
        for (uint32_t i = 0; i < d->element_size; ++i) {
            if (!TakeRowByte(d->in, &element[i])) return ROW_FAILED;
        }
        memcpy(d->last_run, element, sizeof element);
        StartFill(d, element, (code & WPG2_CODE_COUNT_MASK) + 1u);
        return ROW_COMPLETE;
    }
    if (code == WPG2_CODE_XOR) {
        // One byte: it produces nothing itself, only turns on XOR for the rest of its row.
        d->xor_above = true;
        d->kind = PRODUCE_NOTHING;
        d->left = 0;
        return ROW_COMPLETE;
    }
    if (code == WPG2_CODE_ELEMENT_SIZE) {
        uint8_t size;
        if (!TakeRowByte(d->in, &size)) return ROW_FAILED;
        if (size == 0 || size > WPG2_ELEMENT_SIZE_MAX) return ROW_FAILED;
        d->element_size = size;
        d->kind = PRODUCE_NOTHING;
        d->left = 0;
        return ROW_COMPLETE;
    }
    if (!TakeCount(d, &count)) return ROW_FAILED;
    static const uint8_t kZeros[WPG2_ELEMENT_SIZE_MAX] = {0};
    static const uint8_t kOnes[WPG2_ELEMENT_SIZE_MAX] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    switch (code) {
        case WPG2_CODE_ZEROS: StartFill(d, kZeros, count); return ROW_COMPLETE;
        case WPG2_CODE_ONES: StartFill(d, kOnes, count); return ROW_COMPLETE;
        case WPG2_CODE_REPEAT_RUN: StartFill(d, d->last_run, count); return ROW_COMPLETE;
        default:  // WPG2_CODE_REPEAT_ROW
            // Only where a row starts: inside a row there is no row above to repeat.
            if (position != 0) return ROW_FAILED;
            *repeat = count;
            return ROW_REPEAT;
    }
}

// The fast path, for elements of one byte: while a whole code surely lies in the read buffer
// short of its last byte (so that taking it cannot refill it), codes whose bytes fit what is
// left of the row (so that nothing carries over) are decoded straight from the buffer, XORed
// with the row above after an XOR code. Literals, runs, zeros, ones, repeat-runs and XOR codes
// go this way; any other code, or one that would run past the row, stops it.
enum { LONGEST_FAST_CODE = 1 + (WPG2_CODE_LITERAL_MAX + 1) };

template <bool kXorAbove>
uint32_t DecodeFast(Decoder* d, uint32_t position) {
    Wpg2RowData* in = d->in;
    const uint8_t* const bytes = in->bytes;
    uint8_t* const row = d->row;
    // Kept in registers: the row's stores could otherwise be taken to change them.
    const uint32_t valid = in->valid;
    const uint32_t stride = d->stride;
    uint8_t last_run = d->last_run[0];
    // Whether the stored element is one byte wide (zeros past its first byte): a wider one left
    // by the slow path must be cut to one byte even when its first byte is the run's.
    bool last_run_narrow = true;
    for (uint32_t i = 1; i < WPG2_ELEMENT_SIZE_MAX; ++i) last_run_narrow = last_run_narrow && d->last_run[i] == 0;
    uint32_t next = in->position;
    while (position < stride && valid - next > LONGEST_FAST_CODE) {
        const uint32_t room = stride - position;
        const uint32_t code = bytes[next];
        if (code <= WPG2_CODE_LITERAL_MAX) {
            if (code >= room) break;
            const uint8_t* from = bytes + next + 1;
            if (kXorAbove) {
                for (uint32_t i = 0; i <= code; ++i) row[position + i] ^= from[i];
            } else {
                memcpy(row + position, from, code + 1);
            }
            next += code + 2;
            position += code + 1;
            continue;
        }
        if (code == WPG2_CODE_XOR) {
            if (kXorAbove) {
                ++next;
                continue;
            }
            // The rest of the row goes on the XOR path, which takes the code's one byte again.
            in->position = next;
            d->xor_above = true;
            return DecodeFast<true>(d, position);
        }
        const uint8_t operand = bytes[next + 1];
        uint32_t count;
        uint8_t value;
        if (code >= WPG2_CODE_RUN_FLAG && code <= WPG2_CODE_RUN_MAX) {
            count = (code & WPG2_CODE_COUNT_MASK) + 1;
            value = operand;
            if (operand != last_run || !last_run_narrow) {
                memset(d->last_run, 0, sizeof d->last_run);  // as a one-byte element leaves it
                d->last_run[0] = operand;
                last_run = operand;
                last_run_narrow = true;
            }
        } else if (code == WPG2_CODE_ZEROS || code == WPG2_CODE_ONES || code == WPG2_CODE_REPEAT_RUN) {
            count = (uint32_t)operand + 1;
            value = code == WPG2_CODE_ZEROS ? 0x00 : code == WPG2_CODE_ONES ? 0xFF : last_run;
        } else {
            break;
        }
        // The slow path takes the code again; setting the last run twice leaves it the same.
        if (count > room) break;
        if (kXorAbove) {
            // Zeros under XOR are the row above as it stands: nothing to do.
            if (value != 0) {
                for (uint32_t i = 0; i < count; ++i) row[position + i] ^= value;
            }
        } else {
            memset(row + position, value, count);
        }
        next += 2;
        position += count;
    }
    in->position = next;
    return position;
}

// Produces the row from the stream; ROW_REPEAT leaves the row buffer as it was.
// An XOR code ends with the row it is in; a repeat-row code delivers rows before that row
// and leaves it unbuilt, so an XOR code before it holds for the row after the repeats.
RowOutcome DecodeRow(Decoder* d, uint32_t* repeat) {
    uint32_t position = 0;
    while (position < d->stride) {
        if (d->left == 0 && d->element_size == 1) {
            position = d->xor_above ? DecodeFast<true>(d, position) : DecodeFast<false>(d, position);
        }
        if (position >= d->stride) break;
        if (d->left == 0) {
            const RowOutcome outcome = StartCode(d, position, repeat);
            if (outcome != ROW_COMPLETE) return outcome;
            continue;
        }
        const uint32_t room = d->stride - position;
        const uint32_t count = d->left < room ? (uint32_t)d->left : room;
        if (d->kind == PRODUCE_FILL) {
            Fill(d, position, count);
        } else if (!TakeBytes(d, position, count, d->xor_above)) {
            return ROW_FAILED;
        }
        position += count;
        d->left -= count;
    }
    d->xor_above = false;
    return ROW_COMPLETE;
}

}  // namespace

int32_t DecodeWpg2Rows(Wpg2RowData* in, uint8_t* row, uint32_t stride, uint32_t height,
                       uint32_t compression, Wpg2RowDelivery deliver, const void* context) {
    Decoder d;
    memset(&d, 0, sizeof d);
    d.in = in;
    d.row = row;
    d.stride = stride;
    d.element_size = 1;
    if (compression == WPG2_COMPRESSION_NONE) {
        // Uncompressed rows are one copy that never ends: no code is ever read.
        d.kind = PRODUCE_COPY;
        d.left = UINT64_MAX;
    }
    uint32_t repeats = 0;
    for (uint32_t row_index = 0; row_index < height; ++row_index) {
        if (repeats == 0) {
            uint32_t repeat = 0;
            const RowOutcome outcome = DecodeRow(&d, &repeat);
            if (outcome == ROW_FAILED) return RESULT_BAD_FILE;
            if (outcome == ROW_REPEAT) repeats = repeat;
        }
        if (repeats > 0) --repeats;
        const int32_t result = deliver(context, row_index);
        if (result != RESULT_SUCCESS) return result;
    }
    return RESULT_SUCCESS;
}
