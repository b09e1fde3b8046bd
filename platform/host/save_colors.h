// The rule that turns an image's colors into a WPG file's color map and depth, shared by every
// host that saves (wpg encode, the gdk-pixbuf saver):
// - colors are 0xRRGGBB, alpha laid over white first;
// - the color map lists the colors in ascending order, except that a 1-bit file is always
//   black then white, so its color map and its bits agree for every reader;
// - without a depth asked for, the file gets the smallest that holds them: 1 only for black
//   and white, 4 for up to 16 colors, else 8; nothing is ever reduced to fit.
#ifndef WPG_PLATFORM_HOST_SAVE_COLORS_H
#define WPG_PLATFORM_HOST_SAVE_COLORS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

const uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// A sample of the given alpha laid over white, rounded.
inline uint8_t OverWhite(uint8_t value, uint8_t alpha) {
    return (uint8_t)((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

inline bool OnlyBlackAndWhite(const std::vector<uint32_t>& colors) {
    for (uint32_t color : colors) {
        if (color != kBlack && color != kWhite) return false;
    }
    return true;
}

// The most colors a file of the depth holds (2 at depth 1, which holds only black and white).
inline size_t DepthColorLimit(int depth) { return depth == 8 ? 256 : depth == 4 ? 16 : 2; }

// Whether a color map of these colors (count of them) fits a file of the depth.
inline bool FitsDepth(const std::vector<uint32_t>& colors, size_t count, int depth) {
    if (depth == 1) return OnlyBlackAndWhite(colors);
    return count <= DepthColorLimit(depth);
}

// The depth a file of these colors gets when none is asked for; 8 may still not hold them.
inline int SmallestDepth(const std::vector<uint32_t>& colors, size_t count) {
    return FitsDepth(colors, count, 1) ? 1 : FitsDepth(colors, count, 4) ? 4 : 8;
}

// Why a file of the depth cannot hold these colors (count of them), or "" when it can; nothing
// is reduced to fit. depth_choice says how this host's user asks for a depth ("--depth 4 or 8"),
// reducer who would have reduced them ("wpg").
inline std::string DepthRefusal(int depth, const std::vector<uint32_t>& colors, size_t count,
                                const char* depth_choice, const char* reducer) {
    if (depth == 1 && !OnlyBlackAndWhite(colors)) {
        return std::string("has colors other than black and white; a 1-bit WPG file holds only black and "
                           "white (use ") + depth_choice + ")";
    }
    const size_t limit = DepthColorLimit(depth);
    if (depth == 1 || count <= limit) return "";
    return "has " + std::to_string(count) + (count == 1 ? " color" : " colors") + "; depth " +
           std::to_string(depth) + " holds at most " + std::to_string(limit) + " (" + reducer +
           " never reduces colors)";
}

// The distinct colors of an image as its pixels go by, a bit per 24-bit color (2 MiB).
struct SeenColors {
    std::vector<uint64_t> bits = std::vector<uint64_t>((size_t)1 << 18, 0);
    void Add(uint32_t color) { bits[color >> 6] |= (uint64_t)1 << (color & 63); }
};

// The first 256 colors seen, in ascending order, and in *count how many were seen in all.
inline void ListSeenColors(const SeenColors& seen, std::vector<uint32_t>* colors, size_t* count) {
    *count = 0;
    colors->clear();
    for (size_t word = 0; word < seen.bits.size(); ++word) {
        uint64_t bits = seen.bits[word];
        if (bits == 0) continue;
        *count += (size_t)__builtin_popcountll(bits);
        while (bits != 0 && colors->size() < 256) {
            colors->push_back((uint32_t)(word * 64 + (size_t)__builtin_ctzll(bits)));
            bits &= bits - 1;
        }
    }
}

// Each color's index in a color map of at most 256 colors, by hashing: a row's pixels are
// looked up one by one, and a binary search's unpredictable branches cost more than the rest
// of a save. A color not in the map gives 0. Fixed arrays: nothing is allocated.
struct ColorIndexTable {
    enum { SLOTS = 1024, USED = 1u << 24 };  // a quarter full at most; USED marks a filled slot
    uint32_t keys[SLOTS];                    // color | USED, 0 for an empty slot
    uint8_t indices[SLOTS];
};

inline uint32_t ColorSlot(uint32_t color) {
    return (color * 0x9E3779B1u) >> 22;  // the top 10 bits: one of SLOTS
}

// Fills table with the first 256 of colors, each at its position among them.
inline void BuildColorIndexTable(ColorIndexTable* table, const std::vector<uint32_t>& colors) {
    for (uint32_t& key : table->keys) key = 0;
    for (size_t i = 0; i < colors.size() && i < 256; ++i) {
        uint32_t slot = ColorSlot(colors[i]);
        while (table->keys[slot] != 0 && table->keys[slot] != (colors[i] | ColorIndexTable::USED)) {
            slot = (slot + 1) & (ColorIndexTable::SLOTS - 1);
        }
        if (table->keys[slot] != 0) continue;  // a repeated color keeps its first index
        table->keys[slot] = colors[i] | ColorIndexTable::USED;
        table->indices[slot] = (uint8_t)i;
    }
}

inline uint8_t LookUpColorIndex(const ColorIndexTable& table, uint32_t color) {
    const uint32_t key = color | ColorIndexTable::USED;
    for (uint32_t slot = ColorSlot(color);; slot = (slot + 1) & (ColorIndexTable::SLOTS - 1)) {
        if (table.keys[slot] == key) return table.indices[slot];
        if (table.keys[slot] == 0) return 0;
    }
}

#endif
