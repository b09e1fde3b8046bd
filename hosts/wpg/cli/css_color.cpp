#include "hosts/wpg/cli/css_color.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace {

struct NamedColor {
    const char* name;
    uint32_t rgb;  // 0xRRGGBB
};

// The CSS named colours, in name order for the binary search.
const NamedColor kNamed[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc}, {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b}, {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xadff2f}, {"grey", 0x808080}, {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c}, {"indigo", 0x4b0082}, {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead},
    {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb},
    {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ParseHex(const std::string& digits, uint8_t rgba[4]) {
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    const size_t per = n <= 4 ? 1 : 2;
    rgba[3] = 255;
    for (size_t i = 0; i < n / per; ++i) {
        int value = 0;
        for (size_t k = 0; k < per; ++k) {
            const int digit = HexDigit(digits[i * per + k]);
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        rgba[i] = (uint8_t)(per == 1 ? value * 17 : value);
    }
    return true;
}

uint8_t Clamped(double value) { return (uint8_t)(value <= 0 ? 0 : value >= 255 ? 255 : value + 0.5); }

// One number, with '%' after it when given; false when there is none.
bool TakeNumber(const char** at, double* value, bool* percent) {
    while (isspace((unsigned char)**at)) ++*at;
    char* end = nullptr;
    *value = strtod(*at, &end);
    if (end == *at) return false;
    *at = end;
    *percent = **at == '%';
    if (*percent) ++*at;
    return true;
}

// Skips spaces and one separator c; true when it was there.
bool TakeSeparator(const char** at, char c) {
    while (isspace((unsigned char)**at)) ++*at;
    if (**at != c) return false;
    ++*at;
    return true;
}

// The inside of rgb( ... ) or rgba( ... ), up to and with its ')'.
bool ParseFunction(const char* at, uint8_t rgba[4]) {
    double value;
    bool percent;
    bool commas = false;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            const bool comma = TakeSeparator(&at, ',');
            if (i == 1) commas = comma;
            if (comma != commas) return false;
        }
        if (!TakeNumber(&at, &value, &percent)) return false;
        rgba[i] = Clamped(percent ? value * 255 / 100 : value);
    }
    rgba[3] = 255;
    if (TakeSeparator(&at, commas ? ',' : '/')) {
        if (!TakeNumber(&at, &value, &percent)) return false;
        rgba[3] = Clamped((percent ? value / 100 : value) * 255);
    }
    if (!TakeSeparator(&at, ')')) return false;
    while (isspace((unsigned char)*at)) ++at;
    return *at == '\0';
}

}  // namespace

bool ParseCssColor(const std::string& given, uint8_t rgba[4]) {
    std::string text;
    for (char c : given) text += (char)tolower((unsigned char)c);
    while (!text.empty() && isspace((unsigned char)text.back())) text.pop_back();
    while (!text.empty() && isspace((unsigned char)text[0])) text.erase(0, 1);
    if (text == "transparent") return memset(rgba, 0, 4), true;
    if (!text.empty() && text[0] == '#') return ParseHex(text.substr(1), rgba);
    if (text.compare(0, 4, "rgb(") == 0) return ParseFunction(text.c_str() + 4, rgba);
    if (text.compare(0, 5, "rgba(") == 0) return ParseFunction(text.c_str() + 5, rgba);
    const NamedColor* end = kNamed + sizeof kNamed / sizeof kNamed[0];
    const NamedColor* found = std::lower_bound(kNamed, end, text, [](const NamedColor& named, const std::string& key) {
        return strcmp(named.name, key.c_str()) < 0;
    });
    if (found == end || text != found->name) return false;
    rgba[0] = (uint8_t)(found->rgb >> 16);
    rgba[1] = (uint8_t)(found->rgb >> 8);
    rgba[2] = (uint8_t)found->rgb;
    rgba[3] = 255;
    return true;
}
