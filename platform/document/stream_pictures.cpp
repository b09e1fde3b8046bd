#include "platform/document/stream_pictures.h"

#include <string.h>

#include <string>

#include "format/wpg_records.h"
#include "platform/document/wp_document.h"

namespace {

// A version 2 picture's header holds its file size at byte 20 (32 bits) when its first record
// starts past it; 0 there, as word processors write it, says nothing.
enum { WPG2_FILE_SIZE_AT = 20, WPG2_FILE_SIZE_END = 24 };
const uint8_t kWpSignature[4] = {0xFF, 0x57, 0x50, 0x43};

uint32_t Long(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

}  // namespace

void FindStreamPictures(const uint8_t* bytes, size_t size, FoundPictures* found) {
    size_t at = 0;
    while (at < size) {
        const void* hit = memmem(bytes + at, size - at, kWpSignature, sizeof kWpSignature);
        if (hit == nullptr) return;
        at = (size_t)((const uint8_t*)hit - bytes);
        const uint8_t* picture = bytes + at;
        const size_t left = size - at;
        if (!IsWpgPictureHeader(picture, left)) {
            ++at;
            continue;
        }
        PictureSpan span;
        span.where = "byte " + std::to_string(at);
        span.offset = at;
        const WpgHeader header = ReadWpgHeader(picture, left);
        const bool has_size = header.version == 2 && header.first_record >= WPG2_FILE_SIZE_END &&
                              left >= WPG2_FILE_SIZE_END;
        const uint64_t stated = has_size ? Long(picture + WPG2_FILE_SIZE_AT) : 0;
        uint64_t end = 0;
        if (stated != 0) {
            if (stated < header.first_record) {
                span.problem = "its header says " + std::to_string(stated) + " bytes, fewer than its header's own";
            } else if (stated > left) {
                span.problem = "its header says " + std::to_string(stated) + " bytes; only " + std::to_string(left) +
                               " are left";
            } else {
                span.size = (size_t)stated;
            }
        } else if (FindWpgEnd(picture, left, &end)) {
            span.size = (size_t)end;
        } else {
            span.problem = "its records run out before their end record";
        }
        found->pictures.push_back(span);
        // After a picture cut short, the next one may still start inside its claimed bytes.
        at += span.problem.empty() ? span.size : (size_t)WP_HEADER_SIZE;
    }
}
