// Walks a WPG file's records by their lengths alone, in either version's framing, to the first
// bitmap or the end, never reading more than a record header at a time.
#include "hosts/wpg/cli/file_kind.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

const uint8_t kOleSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
const uint8_t kWpgSignature[4] = {0xFF, 0x57, 0x50, 0x43};

// Record types the walk stops at: version 1's end, bitmap and placed bitmap; version 2's end
// and bitmap data.
enum { V1_END = 0x10, V1_BITMAP = 0x0B, V1_PLACED_BITMAP = 0x14, V2_END = 0x02, V2_BITMAP_DATA = 0x0E };

struct Reader {
    FILE* file;
    bool ReadBytes(uint8_t* bytes, size_t count) { return fread(bytes, 1, count, file) == count; }
    // A length or extension field: a byte below FF, or FF and a word with bit 15 clear, or FF,
    // a high word with bit 15 set and a low word.
    bool ReadVariable(uint32_t* value) {
        uint8_t bytes[4];
        if (!ReadBytes(bytes, 1)) return false;
        if (bytes[0] != 0xFF) return *value = bytes[0], true;
        if (!ReadBytes(bytes, 2)) return false;
        const uint32_t word = (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8);
        if ((word & 0x8000) == 0) return *value = word, true;
        if (!ReadBytes(bytes + 2, 2)) return false;
        *value = ((word & 0x7FFF) << 16) | (uint32_t)bytes[2] | ((uint32_t)bytes[3] << 8);
        return true;
    }
    bool Skip(uint32_t length) { return fseek(file, (long)length, SEEK_CUR) == 0; }
};

// Bits per pixel of a version 2 depth code beyond 8 bits; 0 when the code is not known.
int DeepBits(uint8_t code) {
    switch (code) {
        case 5: return 16;
        case 6: return 24;
        case 7: return 32;
        case 8: return 24;
        default: return 0;
    }
}

FileKind Walk(Reader* reader, int version) {
    FileKind kind;
    kind.version = version;
    kind.name = KIND_BITMAP;  // a walk cut short leaves the verdict to the modules
    for (;;) {
        uint8_t head[2];
        uint32_t length = 0, extension = 0;
        if (version == 1) {
            if (!reader->ReadBytes(head + 1, 1)) return kind;
            if (head[1] == V1_END) return kind.name = KIND_VECTOR_DRAWING, kind;
            if (!reader->ReadVariable(&length)) return kind;
            if (head[1] == V1_BITMAP || head[1] == V1_PLACED_BITMAP) return kind;
        } else {
            if (!reader->ReadBytes(head, 2)) return kind;
            if (!reader->ReadVariable(&extension) || !reader->ReadVariable(&length)) return kind;
            if (head[1] == V2_END) return kind.name = KIND_VECTOR_DRAWING, kind;
            if (head[1] == V2_BITMAP_DATA) {
                uint8_t fields[6];
                if (length < 6 || !reader->ReadBytes(fields, 6)) return kind;
                if (fields[4] > 4) {
                    kind.name = KIND_DEEP_BITMAP;
                    kind.bits_per_pixel = DeepBits(fields[4]);
                }
                return kind;
            }
        }
        if (!reader->Skip(length)) return kind;
        // A file that ends right after a whole record holds no bitmap either.
        const int next = fgetc(reader->file);
        if (next == EOF) return kind.name = KIND_VECTOR_DRAWING, kind;
        ungetc(next, reader->file);
    }
}

}  // namespace

FileKind LookAtFile(const std::string& path) {
    FileKind kind;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return kind;
    uint8_t header[16];
    const size_t got = fread(header, 1, sizeof header, file);
    Reader reader = {file};
    if (got >= 8 && memcmp(header, kOleSignature, 8) == 0) {
        kind.name = KIND_OLE_DOCUMENT;
    } else if (got < 4 || memcmp(header, kWpgSignature, 4) != 0) {
        kind.name = KIND_NOT_WPG;
    } else if (got < 16) {
        kind.name = KIND_BITMAP;
    } else if (header[10] != 1 && header[10] != 2) {
        kind.name = KIND_OTHER_VERSION;
        kind.version = header[10];
    } else {
        // Version 1 records start at 16; version 2 names its first record's offset.
        const long first = header[10] == 1 ? 16
                                           : (long)((uint32_t)header[4] | ((uint32_t)header[5] << 8) |
                                                    ((uint32_t)header[6] << 16) | ((uint32_t)header[7] << 24));
        if (first < 16 || fseek(file, first, SEEK_SET) != 0) {
            kind.name = KIND_BITMAP;
            kind.version = header[10];
        } else {
            kind = Walk(&reader, header[10]);
        }
    }
    fclose(file);
    return kind;
}

std::string DescribeFileKind(const FileKind& kind) {
    switch (kind.name) {
        case KIND_OLE_DOCUMENT: return "an OLE compound document (as Office files are), not a WPG file";
        case KIND_NOT_WPG: return "not a WPG file";
        case KIND_OTHER_VERSION:
            return "a WPG file of version " + std::to_string(kind.version) + ": wpg reads versions 1 and 2";
        case KIND_VECTOR_DRAWING: return "a vector drawing: wpg converts raster images only";
        case KIND_DEEP_BITMAP:
            return "a WPG 2 bitmap " +
                   (kind.bits_per_pixel != 0 ? "of " + std::to_string(kind.bits_per_pixel) + " bits per pixel"
                                             : std::string("of an unknown depth")) +
                   ": wpg reads 1, 2, 4 and 8 bits per pixel";
        default: return "";
    }
}
