#include "tests/support/wpg2_file_builder.h"

#include <stdexcept>

namespace wpgtest {

namespace {

void Put16(Bytes* bytes, uint32_t value) {
    bytes->push_back((uint8_t)value);
    bytes->push_back((uint8_t)(value >> 8));
}

// An extension or length field of the given form (0: the shortest that holds it).
void PutVariable(Bytes* bytes, uint32_t value, int form) {
    if (form == 0) form = value < 0xFF ? 1 : value <= 0x7FFF ? 3 : 5;
    if (form == 1) {
        if (value >= 0xFF) throw std::invalid_argument("one-byte field too small");
        bytes->push_back((uint8_t)value);
    } else if (form == 3) {
        bytes->push_back(0xFF);
        Put16(bytes, value);
    } else {
        bytes->push_back(0xFF);
        Put16(bytes, 0x8000 | (value >> 16));
        Put16(bytes, value & 0xFFFF);
    }
}

}  // namespace

uint8_t Wpg2DepthCode(int bits) { return bits == 1 ? 1 : bits == 2 ? 2 : bits == 4 ? 3 : 4; }

size_t Wpg2RowBytes(int width, int bits) { return ((size_t)width * (size_t)bits + 7) / 8; }

Wpg2Builder::Wpg2Builder(uint32_t first_record) {
    bytes = Hex("FF 57 50 43 00 00 00 00 01 16 02 00 00 00 00 00");
    for (int i = 0; i < 4; ++i) bytes[4 + i] = (uint8_t)(first_record >> (8 * i));
    while (bytes.size() < first_record) bytes.push_back(0);
}

Wpg2Builder& Wpg2Builder::Raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

Wpg2Builder& Wpg2Builder::Record(uint8_t type, const Bytes& payload, uint32_t extension, int length_form,
                                 int extension_form, uint8_t record_class) {
    bytes.push_back(record_class);
    bytes.push_back(type);
    PutVariable(&bytes, extension, extension_form);
    PutVariable(&bytes, (uint32_t)payload.size(), length_form);
    return Raw(payload);
}

Wpg2Builder& Wpg2Builder::Start(uint16_t width, uint16_t height) {
    Bytes payload;
    Put16(&payload, 1200);
    Put16(&payload, 1200);
    payload.push_back(0);
    for (uint32_t v : {0u, 0u, (uint32_t)width, (uint32_t)height, 0u, 0u, (uint32_t)width, (uint32_t)height, 0u}) {
        Put16(&payload, v);
    }
    return Record(0x01, payload, 0, 0, 0, 1);
}

Wpg2Builder& Wpg2Builder::Palette(uint16_t first, const std::vector<std::array<uint8_t, 3>>& colors) {
    Bytes payload;
    Put16(&payload, first);
    Put16(&payload, (uint32_t)colors.size());
    for (const auto& color : colors) {
        payload.insert(payload.end(), color.begin(), color.end());
        payload.push_back(0);
    }
    return Record(WPG2_PALETTE, payload);
}

Wpg2Builder& Wpg2Builder::Bitmap(uint16_t x_res, uint16_t y_res, uint16_t width, uint16_t height) {
    // Flags 0020 with the one word of data they bring, then the rectangle and the resolution.
    Bytes payload;
    for (uint32_t v : {0x20u, 0x21u, 0u, 0u, (uint32_t)width, (uint32_t)height, (uint32_t)x_res, (uint32_t)y_res}) {
        Put16(&payload, v);
    }
    return Record(WPG2_BITMAP, payload, 2);
}

Wpg2Builder& Wpg2Builder::BitmapData(uint16_t width, uint16_t height, uint8_t depth_code, uint8_t compression,
                                     const Bytes& row_data, int length_form) {
    Bytes payload;
    Put16(&payload, width);
    Put16(&payload, height);
    payload.push_back(depth_code);
    payload.push_back(compression);
    payload.insert(payload.end(), row_data.begin(), row_data.end());
    return Record(WPG2_BITMAP_DATA, payload, 0, length_form);
}

Wpg2Builder& Wpg2Builder::End() { return Record(0x02, {}); }

Bytes Wpg2EncodeRows(const std::vector<Bytes>& rows) {
    Bytes out;
    int last_run = 0;  // the decoder's last run byte: 00 before any run
    for (size_t r = 0; r < rows.size(); ++r) {
        const Bytes& row = rows[r];
        if (r > 0 && row == rows[r - 1]) {
            size_t same = 1;
            while (r + same < rows.size() && same < 256 && rows[r + same] == row) ++same;
            out.push_back(0xFE);
            out.push_back((uint8_t)(same - 1));
            r += same - 1;
            continue;
        }
        // A row close to the one above goes as its difference: an XOR code (one byte), then
        // the row's XOR with the row above, mostly zeros.
        Bytes bytes = row;
        size_t i = 0;
        if (r > 0 && !row.empty()) {
            size_t differing = 0;
            for (size_t k = 0; k < row.size(); ++k) differing += row[k] != rows[r - 1][k] ? 1 : 0;
            if (differing * 4 <= row.size()) {
                for (size_t k = 0; k < row.size(); ++k) bytes[k] = row[k] ^ rows[r - 1][k];
                out.push_back(0x7E);
            }
        }
        Bytes literal;
        auto flush = [&] {
            for (size_t at = 0; at < literal.size(); at += 125) {
                const size_t n = literal.size() - at < 125 ? literal.size() - at : 125;
                out.push_back((uint8_t)(n - 1));
                out.insert(out.end(), literal.begin() + (ptrdiff_t)at, literal.begin() + (ptrdiff_t)(at + n));
            }
            literal.clear();
        };
        while (i < bytes.size()) {
            size_t run = 1;
            while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 125) ++run;
            if (run < 2) {
                literal.push_back(bytes[i++]);
                continue;
            }
            flush();
            if (bytes[i] == 0x00 || bytes[i] == 0xFF) {
                out.push_back(bytes[i] == 0x00 ? 0x7F : 0xFF);
                out.push_back((uint8_t)(run - 1));
            } else if (bytes[i] == last_run) {
                out.push_back(0xFD);
                out.push_back((uint8_t)(run - 1));
            } else {
                out.push_back((uint8_t)(0x80 | (run - 1)));
                out.push_back(bytes[i]);
                last_run = bytes[i];
            }
            i += run;
        }
        flush();
    }
    return out;
}

Wpg2Decoded ReferenceWpg2Decode(const Bytes& data, size_t stride, size_t height, int compression,
                                size_t kept_rows) {
    Wpg2Decoded decoded;
    Bytes row(stride, 0);
    size_t at = 0;
    auto deliver = [&]() {
        if (decoded.rows.size() < kept_rows) decoded.rows.push_back(row);
        ++decoded.row_count;
    };
    if (compression == 0) {
        for (size_t r = 0; r < height; ++r) {
            for (size_t x = 0; x < stride; ++x) {
                if (at >= data.size()) return decoded.result = -9, decoded;
                row[x] = data[at++];
            }
            deliver();
        }
        return decoded;
    }
    // The stream as bytes of output, each produced by a rule over the stream and the row above.
    size_t element = 1;
    Bytes last_run(8, 0);
    size_t x = 0, r = 0;
    auto take = [&](uint8_t* byte) {
        if (at >= data.size()) return false;
        *byte = data[at++];
        return true;
    };
    bool xor_above = false;  // set by an XOR code until its row ends
    // Puts one byte at the current place; a complete row is delivered at once.
    auto put = [&](uint8_t value) {
        if (r >= height) return;
        row[x] = xor_above ? (uint8_t)(value ^ row[x]) : value;
        if (++x == stride) {
            deliver();
            x = 0;
            ++r;
            xor_above = false;
        }
    };
    if (stride == 0) {
        decoded.rows.assign(height < kept_rows ? height : kept_rows, Bytes());
        decoded.row_count = height;
        return decoded;
    }
    while (r < height) {
        uint8_t code, n;
        if (!take(&code)) return decoded.result = -9, decoded;
        if (code <= 0x7C) {
            for (size_t k = 0; k < (code + 1u) * element && r < height; ++k) {
                uint8_t byte;
                if (!take(&byte)) return decoded.result = -9, decoded;
                put(byte);
            }
        } else if (code >= 0x80 && code <= 0xFC) {
            Bytes value(8, 0);
            for (size_t k = 0; k < element; ++k) {
                if (!take(&value[k])) return decoded.result = -9, decoded;
            }
            last_run = value;
            for (size_t k = 0; k < ((code & 0x7Fu) + 1) * element; ++k) put(value[k % element]);
        } else if (code == 0x7E) {
            xor_above = true;  // one byte: no count, no elements
        } else {
            if (!take(&n)) return decoded.result = -9, decoded;
            const size_t count = n + 1u;
            switch (code) {
                case 0x7D:
                    if (n == 0 || n > 8) return decoded.result = -9, decoded;
                    element = n;
                    break;
                case 0x7F: for (size_t k = 0; k < count * element; ++k) put(0x00); break;
                case 0xFF: for (size_t k = 0; k < count * element; ++k) put(0xFF); break;
                case 0xFD: for (size_t k = 0; k < count * element; ++k) put(last_run[k % element]); break;
                default:  // 0xFE
                    if (x != 0) return decoded.result = -9, decoded;
                    for (size_t k = 0; k < count && r < height; ++k, ++r) deliver();
                    break;
            }
        }
    }
    return decoded;
}

Bytes WidenTwoBitRow(const Bytes& packed, int width) {
    Bytes row(((size_t)width + 1) / 2, 0);
    for (size_t p = 0; p < (size_t)width + ((size_t)width & 1); ++p) {
        const size_t byte = p / 4;
        const uint8_t value = byte < packed.size() ? (uint8_t)((packed[byte] >> (6 - 2 * (p % 4))) & 3) : 0;
        row[p / 2] |= (uint8_t)(p % 2 == 0 ? value << 4 : value);
    }
    return row;
}

}  // namespace wpgtest
