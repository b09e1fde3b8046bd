// Walks a WPG file's records (format/wpg_records.h) to the first bitmap or the end, reading
// no more than one record's framing at a time.
#include "hosts/wpg/cli/file_kind.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <limits>

#include "format/wpg_records.h"

namespace {

// Bits per pixel of a version 2 depth code beyond 8 bits; 0 when the code is not known. Code 8
// (24 bits) is read on the host side and comes here only from a file that cannot be mapped.
int DeepBits(uint8_t code) {
    switch (code) {
        case 5: return 16;
        case 7: return 32;
        case WPG2_DEPTH_CODE_RGB: return 24;
        default: return 0;
    }
}

// Steps through the records (format/wpg_records.h), reading each one's framing from the file.
FileKind Walk(FILE* file, const WpgHeader& header) {
    FileKind kind;
    kind.version = header.version;
    kind.name = KIND_BITMAP;  // a walk cut short leaves the verdict to the modules
    WpgWalk walk = StartWpgWalk(header);
    for (;;) {
        uint8_t bytes[WPG_STEP_MAX_BYTES];
        // off_t, not long: a 32-bit long (the WebAssembly build) would stop at offsets past 2 GB
        // that a 64-bit build seeks to and finds the file's end at.
        if (walk.offset > (uint64_t)std::numeric_limits<off_t>::max() || fseeko(file, (off_t)walk.offset, SEEK_SET) != 0)
            return kind;
        const size_t got = fread(bytes, 1, sizeof bytes, file);
        switch (StepWpgWalk(&walk, bytes, got)) {
            case WPG_STEP_NEXT: continue;
            case WPG_STEP_END: kind.name = KIND_VECTOR_DRAWING; return kind;
            case WPG_STEP_BITMAP:
                if (walk.version == 2 && walk.depth_code > 4) {
                    kind.name = KIND_DEEP_BITMAP;
                    kind.bits_per_pixel = DeepBits(walk.depth_code);
                }
                return kind;
            case WPG_STEP_SHORT: return kind;
        }
    }
}

}  // namespace

FileKind LookAtFile(const std::string& path) {
    FileKind kind;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return kind;
    uint8_t bytes[16];
    const WpgHeader header = ReadWpgHeader(bytes, fread(bytes, 1, sizeof bytes, file));
    if (header.signature == WPG_SIGNATURE_OLE) {
        kind.name = KIND_OLE_DOCUMENT;
    } else if (header.signature == WPG_SIGNATURE_NONE) {
        kind.name = KIND_NOT_WPG;
    } else if (!header.complete) {
        kind.name = KIND_BITMAP;
    } else if (header.version != 1 && header.version != 2) {
        kind.name = KIND_OTHER_VERSION;
        kind.version = header.version;
    } else if (header.first_record < 16) {
        kind.name = KIND_BITMAP;
        kind.version = header.version;
    } else {
        kind = Walk(file, header);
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
        // --bitmap of a drawing that places none (its page is what decode gives without it).
        case KIND_VECTOR_DRAWING: return "a WPG file with no bitmap in it";
        case KIND_DEEP_BITMAP:
            return "a WPG 2 bitmap " +
                   (kind.bits_per_pixel != 0 ? "of " + std::to_string(kind.bits_per_pixel) + " bits per pixel"
                                             : std::string("of an unknown depth")) +
                   ": wpg reads 1, 2, 4, 8 and 24 bits per pixel";
        default: return "";
    }
}
