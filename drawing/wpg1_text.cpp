#include "drawing/wpg1_text.h"

#include "drawing/byte_cursor.h"

// Graphics text type 2 (18):
//   offset  size  field
//   0       6     0
//   6       2     bytes of text from offset 21
//   8       8     box x1 y1 x2 y2 (s16, y up)
//   16      5     u16 u16 u8 (35 06 35 06 01), not read
//   21      ...   WordPerfect 5 text:
//     20..7E       a character
//     C0 c s C0    an extended character c of set s (set 0 is ASCII)
//     C1..C7       fixed-length codes of 9, 11, 3, 3, 5, 6, 7 bytes; C3 a C3 turns attribute a
//                  on, C4 a C4 off
//     D0..FE       [code][sub][length u16][length bytes, the last the code again]
//                  D1 01 font change: the new size at 28 of its body, in 3600ths of an inch
//                  D1 05 color: 01 00 then red, green, blue, transparency at 8 of its body
//     FF           ends the text
enum {
    TEXT2_LENGTH = 6,
    TEXT2_BOX = 8,
    TEXT2_HEAD = 21,
    CODE_EXTENDED_CHAR = 0xC0,
    CODE_ATTRIBUTE_ON = 0xC3,
    CODE_ATTRIBUTE_OFF = 0xC4,
    CODE_LAST_FIXED = 0xC7,
    CODE_FIRST_VARIABLE = 0xD0,
    CODE_GROUP_FONT = 0xD1,
    GROUP_FONT_CHANGE = 0x01,
    GROUP_COLOR = 0x05,
    FONT_CHANGE_SIZE = 28,
    COLOR_COUNT = 8,
    CODE_END = 0xFF,
};

namespace {

// Bytes of the fixed-length codes C0..C7.
const uint8_t kFixedLengths[8] = {4, 9, 11, 3, 3, 5, 6, 7};

// WordPerfect's attribute numbers and the scale of the size ones.
enum {
    ATTR_EXTRA_LARGE = 0, ATTR_VERY_LARGE, ATTR_LARGE, ATTR_SMALL, ATTR_FINE,
    ATTR_SUPERSCRIPT, ATTR_SUBSCRIPT, ATTR_ITALIC = 8, ATTR_BOLD = 12,
};
const double kSizeRatios[7] = {2.0, 1.5, 1.2, 0.8, 0.6, 0.6, 0.6};

void ApplyAttributes(uint32_t on, Wpg1Text* text) {
    double ratio = 1;
    for (int a = ATTR_EXTRA_LARGE; a <= ATTR_SUBSCRIPT; ++a)
        if (on & (1u << a)) ratio *= kSizeRatios[a];
    text->size_ratio = ratio;
    text->bold = (on & (1u << ATTR_BOLD)) != 0;
    text->italic = (on & (1u << ATTR_ITALIC)) != 0;
}

void ReadGroup(uint8_t code, uint8_t sub, const uint8_t* body, size_t size, Wpg1Text* text) {
    if (code != CODE_GROUP_FONT) return;
    if (sub == GROUP_FONT_CHANGE && size >= FONT_CHANGE_SIZE + 2) {
        const double size_3600 = body[FONT_CHANGE_SIZE] | (body[FONT_CHANGE_SIZE + 1] << 8);
        text->size = size_3600 / 3;  // 3600ths to the file's 1200ths
    }
    if (sub == GROUP_COLOR && size >= COLOR_COUNT + 6 && body[COLOR_COUNT] == 1 && body[COLOR_COUNT + 1] == 0) {
        text->color.red = body[COLOR_COUNT + 2];
        text->color.green = body[COLOR_COUNT + 3];
        text->color.blue = body[COLOR_COUNT + 4];
        text->color.alpha = (uint8_t)(255 - body[COLOR_COUNT + 5]);
        text->has_color = true;
    }
}

}  // namespace

bool Wpg1ParseText2(const uint8_t* payload, size_t size, Wpg1Text* text) {
    *text = Wpg1Text();
    ByteCursor head = MakeCursor(payload, size);
    CursorSeek(&head, TEXT2_LENGTH);
    const size_t length = CursorU16(&head);
    text->box_min.x = CursorS16(&head);
    text->box_min.y = CursorS16(&head);
    text->box_max.x = CursorS16(&head);
    text->box_max.y = CursorS16(&head);
    if (!head.ok || size < TEXT2_HEAD) return false;
    // A length past the record is cut to it.
    ByteCursor c = MakeCursor(payload + TEXT2_HEAD, length < size - TEXT2_HEAD ? length : size - TEXT2_HEAD);
    uint32_t attributes = 0;
    bool started = false;
    while (CursorLeft(c) > 0) {
        const uint8_t code = CursorU8(&c);
        if (code == CODE_END) break;
        int printable = -1;
        if (code >= 0x20 && code <= 0x7E) {
            printable = code;
        } else if (code >= CODE_EXTENDED_CHAR && code <= CODE_LAST_FIXED) {
            const uint8_t* at;
            if (!CursorTake(&c, kFixedLengths[code - CODE_EXTENDED_CHAR] - 1u, &at)) break;
            if (code == CODE_EXTENDED_CHAR) printable = (at[1] == 0 && at[0] >= 0x20 && at[0] <= 0x7E) ? at[0] : '?';
            if (code == CODE_ATTRIBUTE_ON && at[0] < 32) attributes |= 1u << at[0];
            if (code == CODE_ATTRIBUTE_OFF && at[0] < 32) attributes &= ~(1u << at[0]);
        } else if (code >= CODE_FIRST_VARIABLE) {
            const uint8_t sub = CursorU8(&c);
            const size_t group = CursorU16(&c);
            const uint8_t* at;
            if (!CursorTake(&c, group, &at)) break;
            if (!started) ReadGroup(code, sub, at, group, text);
        } else if (code > 0xC7 && code < CODE_FIRST_VARIABLE) {
            break;  // fixed-length codes of a length not known: the rest cannot be told apart
        }
        if (printable < 0) continue;
        if (!started) ApplyAttributes(attributes, text);
        started = true;
        text->utf8.push_back((char)printable);
    }
    return true;
}
