#include "hosts/wpg/cli/json_text.h"

#include <stdio.h>

namespace {

// Length of the UTF-8 sequence at text[i], 0 when it is not one (overlong forms, surrogates
// and code points past U+10FFFF included).
size_t Utf8Length(const std::string& text, size_t i) {
    const unsigned char c = (unsigned char)text[i];
    if (c < 0x80) return 1;
    size_t length;
    unsigned int point, least;
    if ((c & 0xe0) == 0xc0) length = 2, point = c & 0x1f, least = 0x80;
    else if ((c & 0xf0) == 0xe0) length = 3, point = c & 0x0f, least = 0x800;
    else if ((c & 0xf8) == 0xf0) length = 4, point = c & 0x07, least = 0x10000;
    else return 0;
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = (unsigned char)text[i + k];
        if ((next & 0xc0) != 0x80) return 0;
        point = point << 6 | (next & 0x3f);
    }
    if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8Length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = (unsigned char)text[i];
        const size_t length = Utf8Length(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}

std::string JsonNameField(const char* key, const std::string& text) {
    std::string field = std::string("\"") + key + "\": " + JsonString(text);
    if (IsValidUtf8(text)) return field;
    field += std::string(", \"") + key + "_hex\": \"";
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : text) {
        field += kHex[c >> 4];
        field += kHex[c & 15];
    }
    return field + "\"";
}
