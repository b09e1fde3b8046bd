#include "hosts/wpg/image/deflate_strip.h"

#include <string.h>

#include <new>

#include "hosts/wpg/image/png_filters.h"

namespace {

// The zlib header: deflate with a 32 KiB window, the level class libdeflate's level falls in.
void WriteStreamHeader(uint8_t* out) {
    const unsigned method = 0x78;
    const unsigned level_class = PNG_DEFLATE_LEVEL < 2 ? 0 : PNG_DEFLATE_LEVEL < 6 ? 1 : PNG_DEFLATE_LEVEL == 6 ? 2 : 3;
    unsigned flags = level_class << 6;
    flags += 31 - (method * 256 + flags) % 31;
    out[0] = (uint8_t)method;
    out[1] = (uint8_t)flags;
}

// Finds, by inflating the raw deflate data, the bit where its final block starts and the bit
// just after that block's end code. libdeflate gives no way to leave a stream open, so the
// final block is found and reopened afterwards.
bool WalkBlocks(Compressor* compressor, const uint8_t* data, size_t size, uint64_t* final_start,
                uint64_t* end) {
    z_stream* walker = &compressor->walker;
    if (inflateReset(walker) != Z_OK) return false;
    walker->next_in = (Bytef*)data;
    walker->avail_in = (uInt)size;
    *final_start = 0;
    for (;;) {
        walker->next_out = compressor->scratch;
        walker->avail_out = WALK_SCRATCH;
        const int result = inflate(walker, Z_BLOCK);
        const uint64_t bit = (uint64_t)walker->total_in * 8 - (uint64_t)(walker->data_type & 7);
        // 128: stopped between blocks; 64: the block just decoded was the final one.
        if ((walker->data_type & 128) != 0) {
            if ((walker->data_type & 64) == 0) {
                *final_start = bit;
            } else {
                *end = bit;
                return true;
            }
        }
        if (result == Z_STREAM_END) return false;  // the end was passed without stopping at it
        if (result != Z_OK) return false;
    }
}

}  // namespace

Compressor* NewCompressor() {
    Compressor* compressor = new (std::nothrow) Compressor;
    if (compressor == nullptr) return nullptr;
    compressor->deflater = libdeflate_alloc_compressor(PNG_DEFLATE_LEVEL);
    memset(&compressor->walker, 0, sizeof compressor->walker);
    compressor->walker_ready = inflateInit2(&compressor->walker, -MAX_WBITS) == Z_OK;
    if (compressor->deflater == nullptr || !compressor->walker_ready) {
        delete compressor;
        return nullptr;
    }
    return compressor;
}

// Deflates one strip into its out buffer; a strip that is not the last ends on a full flush.
void CompressStrip(PngStrip* strip, Compressor* compressor, size_t row_bytes, size_t stride,
                   int pixel_bytes, PngFilterChoice filters) {
    const size_t size = (size_t)strip->rows * stride;
    const uint8_t* data = strip->raw.get() + stride;
    if (filters != PNG_FILTERS_NONE) {
        uint8_t* to = strip->filtered.get();
        for (uint32_t r = 0; r < strip->rows; ++r) {
            const uint8_t* row = strip->raw.get() + (size_t)(r + 1) * stride + 1;
            const uint8_t* above = row - stride;
            const PngFilterType type = filters == PNG_FILTERS_ADAPTIVE
                                           ? ChooseFilter(row, above, row_bytes, pixel_bytes)
                                           : ChooseRepeatFilter(row, above, row_bytes);
            FilterRow(type, row, above, row_bytes, pixel_bytes, to + (size_t)r * stride);
        }
        data = to;
    }
    strip->adler = (uint32_t)libdeflate_adler32(1, data, size);
    uint8_t* out = strip->out.get();
    size_t at = 0;
    if (strip->first) {
        WriteStreamHeader(out);
        at = STREAM_HEADER_BYTES;
    }
    const size_t room = strip->out_capacity - at - FLUSH_MARKER_MAX - ADLER_BYTES;
    const size_t deflated = libdeflate_deflate_compress(compressor->deflater, data, size, out + at, room);
    if (deflated == 0) {
        strip->ok = false;
        return;
    }
    if (strip->last) {
        strip->out_size = at + deflated;
        strip->ok = true;
        return;
    }
    uint64_t final_start = 0, end = 0;
    if (!WalkBlocks(compressor, out + at, deflated, &final_start, &end)) {
        strip->ok = false;
        return;
    }
    uint8_t* stream = out + at;
    stream[final_start / 8] &= (uint8_t)~(1u << (final_start % 8));  // BFINAL off
    // After the end code: an empty stored block (three zero bits, zeros to the byte's end,
    // length 0 and its complement), which leaves the stream open and byte aligned.
    size_t bytes = (size_t)(end / 8);
    const unsigned used = (unsigned)(end % 8);
    if (used != 0) {
        stream[bytes] &= (uint8_t)((1u << used) - 1);
        ++bytes;
    }
    if (used == 0 || used > 5) stream[bytes++] = 0;  // the three header bits need a byte of their own
    static const uint8_t kEmptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    memcpy(stream + bytes, kEmptyStored, sizeof kEmptyStored);
    strip->out_size = at + bytes + sizeof kEmptyStored;
    strip->ok = true;
}
