#include "hosts/wpg/image/netpbm_out.h"

#include <string.h>

bool PixelExpander::Start(NetpbmKind format, int32_t width, int32_t depth,
                          const uint8_t (*colors)[3], int32_t color_count, std::string* why) {
    format_ = format;
    width_ = width;
    depth_ = depth;
    if (format == NETPBM_PBM) {
        if (depth != 1) {
            *why = "PBM holds only 1-bit images; this one has " + std::to_string(depth) + " bits";
            return false;
        }
        // The loader gives every 1-bit file black and white, in one order or the other.
        invert_bits_ = colors[0][0] == 0;
        row_bytes_ = (size_t)(width + 7) / 8;
        return true;
    }
    if (format == NETPBM_PGM) {
        for (int32_t i = 0; i < color_count; ++i) {
            if (colors[i][0] != colors[i][1] || colors[i][1] != colors[i][2]) {
                *why = "PGM holds only grays; color " + std::to_string(i) + " of the palette is not gray";
                return false;
            }
        }
    }
    channels_ = format == NETPBM_PGM ? 1 : 3;
    pixels_per_byte_ = 8 / depth;
    bytes_per_source_byte_ = (size_t)pixels_per_byte_ * channels_;
    row_bytes_ = (size_t)width * channels_;
    table_.assign(256 * bytes_per_source_byte_, 0);
    const int mask = (1 << depth) - 1;
    for (int byte = 0; byte < 256; ++byte) {
        uint8_t* to = &table_[(size_t)byte * bytes_per_source_byte_];
        for (int p = 0; p < pixels_per_byte_; ++p) {
            int index = (byte >> (8 - depth * (p + 1))) & mask;
            for (size_t c = 0; c < channels_; ++c) *to++ = colors[index][c];
        }
    }
    if (bytes_per_source_byte_ == 3) {
        words_.assign(256, 0);
        for (int byte = 0; byte < 256; ++byte) memcpy(&words_[byte], &table_[(size_t)byte * 3], 3);
        spans_.assign(3 * 256, 0);
        for (int byte = 0; byte < 256; ++byte) {
            uint8_t* span = (uint8_t*)&spans_[3 * byte];
            for (int p = 0; p < 8; ++p) memcpy(span + 3 * p, &table_[(size_t)byte * 3], 3);
        }
    }
    if (bytes_per_source_byte_ == 6) {
        wide_words_.assign(256, 0);
        for (int byte = 0; byte < 256; ++byte) memcpy(&wide_words_[byte], &table_[(size_t)byte * 6], 6);
    }
    return true;
}

std::string PixelExpander::Header(int32_t height) const {
    const char* magic = format_ == NETPBM_PBM ? "P4" : format_ == NETPBM_PGM ? "P5" : "P6";
    std::string header = std::string(magic) + "\n" + std::to_string(width_) + " " + std::to_string(height) + "\n";
    if (format_ != NETPBM_PBM) header += "255\n";
    return header;
}

// Whether the eight bytes from bytes on are all the same.
static inline bool EightEqual(const uint8_t* bytes) {
    uint64_t eight;
    memcpy(&eight, bytes, 8);
    return eight == bytes[0] * 0x0101010101010101ull;
}

void PixelExpander::Expand(const uint8_t* row, uint8_t* out) const {
    if (format_ == NETPBM_PBM) {
        if (invert_bits_) {
            for (size_t i = 0; i < row_bytes_; ++i) out[i] = (uint8_t)~row[i];
        } else {
            memcpy(out, row, row_bytes_);
        }
        return;
    }
    const size_t whole = (size_t)width_ / (size_t)pixels_per_byte_;
    const uint8_t* table = table_.data();
    // Each source byte's pixels go out as stores of a size the compiler knows; a store wider
    // than the pixels is overwritten by the next byte's (at the row's end it lands in the slack).
    switch (bytes_per_source_byte_) {
        case 1:  // 8-bit PGM
            for (size_t i = 0; i < whole; ++i) out[i] = table[row[i]];
            out += whole;
            break;
        case 2:  // 4-bit PGM
            for (size_t i = 0; i < whole; ++i, out += 2) memcpy(out, table + row[i] * 2, 2);
            break;
        case 3: {  // 8-bit PPM: eight equal pixels at once, else four as two stores, then one by one
            const uint32_t* words = words_.data();
            const uint64_t* spans = spans_.data();
            size_t i = 0;
            // The words hold red, green, blue from their low byte up only on a little-endian machine.
            const bool little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
            while (little_endian && i + 4 <= whole) {
                if (i + 8 <= whole && EightEqual(row + i)) {
                    // The usual thing in runs: their 24 bytes as three stores.
                    memcpy(out, spans + 3 * row[i], 24);
                    i += 8;
                    out += 24;
                    continue;
                }
                const uint64_t w2 = words[row[i + 2]];
                const uint64_t low = words[row[i]] | (uint64_t)words[row[i + 1]] << 24 | w2 << 48;
                const uint32_t high = (uint32_t)(w2 >> 16) | words[row[i + 3]] << 8;
                memcpy(out, &low, 8);
                memcpy(out + 8, &high, 4);
                i += 4;
                out += 12;
            }
            for (; i < whole; ++i, out += 3) memcpy(out, &words[row[i]], 4);
            break;
        }
        case 6: {  // 4-bit PPM: one 8-byte store per two pixels
            const uint64_t* words = wide_words_.data();
            for (size_t i = 0; i < whole; ++i, out += 6) memcpy(out, &words[row[i]], 8);
            break;
        }
        case 8:  // 1-bit PGM
            for (size_t i = 0; i < whole; ++i, out += 8) memcpy(out, table + row[i] * 8, 8);
            break;
        default:  // 1-bit PPM: 24 bytes a source byte
            for (size_t i = 0; i < whole; ++i, out += 24) memcpy(out, table + row[i] * 24, 24);
            break;
    }
    // The last byte may hold fewer pixels than it could.
    const size_t rest = (size_t)width_ - whole * (size_t)pixels_per_byte_;
    if (rest > 0) memcpy(out, table + row[whole] * bytes_per_source_byte_, rest * channels_);
}
