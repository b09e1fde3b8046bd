// The host layer's color rules. The color index table against its reference, a binary search
// of the ascending color map: every color of a map finds its position, and a color outside it
// finds 0, for maps of every size, maps whose colors all hash to one slot, and probes that wrap
// past the last slot. Then the depth refusals and the colors a loaded bitmap is shown in.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/host/display_colors.h"
#include "platform/host/save_colors.h"
#include "tests/support/seeded_random.h"

namespace {

uint8_t ReferenceIndex(const std::vector<uint32_t>& colors, uint32_t color) {
    auto found = std::lower_bound(colors.begin(), colors.end(), color);
    return found != colors.end() && *found == color ? (uint8_t)(found - colors.begin()) : 0;
}

// Ascending distinct colors for which keep(color) holds, count of them at most.
template <typename Keep>
std::vector<uint32_t> ColorsWhere(size_t count, Keep keep) {
    std::vector<uint32_t> colors;
    for (uint32_t color = 0; color <= 0xFFFFFF && colors.size() < count; ++color) {
        if (keep(color)) colors.push_back(color);
    }
    return colors;
}

void ExpectSameAsReference(const std::vector<uint32_t>& colors, const std::vector<uint32_t>& probes) {
    ColorIndexTable table;
    BuildColorIndexTable(&table, colors);
    for (uint32_t color : colors) ASSERT_EQ(LookUpColorIndex(table, color), ReferenceIndex(colors, color)) << color;
    for (uint32_t color : probes) ASSERT_EQ(LookUpColorIndex(table, color), ReferenceIndex(colors, color)) << color;
}

TEST(ColorIndexTable, RandomMapsOfEverySize) {
    wpgtest::SeededRandom random(7);
    for (size_t size = 1; size <= 256; ++size) {
        std::vector<uint32_t> colors;
        while (colors.size() < size) {
            colors.push_back(random.Below(1u << 24));
            std::sort(colors.begin(), colors.end());
            colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
        }
        std::vector<uint32_t> probes = {kBlack, kWhite};
        for (int i = 0; i < 64; ++i) probes.push_back(random.Below(1u << 24));
        ExpectSameAsReference(colors, probes);
    }
}

TEST(ColorIndexTable, CollidingAndWrappingProbes) {
    // 256 colors on one slot: each lookup walks the run, and a missing color of that slot ends
    // at the first empty slot after it.
    const uint32_t slot = ColorSlot(0x123456);
    std::vector<uint32_t> same_slot = ColorsWhere(257, [&](uint32_t c) { return ColorSlot(c) == slot; });
    const uint32_t missing = same_slot.back();
    same_slot.pop_back();
    ExpectSameAsReference(same_slot, {missing});
    // The last slot's run wraps round to slot 0.
    std::vector<uint32_t> last_slot = ColorsWhere(41, [](uint32_t c) { return ColorSlot(c) == ColorIndexTable::SLOTS - 1; });
    const uint32_t past = last_slot.back();
    last_slot.pop_back();
    ExpectSameAsReference(last_slot, {past, 0x000001});
}

TEST(ColorIndexTable, BlackAndWhiteMapOfADepth1File) {
    ExpectSameAsReference({kBlack, kWhite}, {0x808080});
    ColorIndexTable table;
    BuildColorIndexTable(&table, {kBlack, kWhite});
    EXPECT_EQ(LookUpColorIndex(table, kWhite), 1);
    EXPECT_EQ(LookUpColorIndex(table, kBlack), 0);
}

}  // namespace

// The depth rule every saving host states alike: what each depth refuses, in the host's words.
TEST(DepthRefusal, EachDepthRefusesWhatItCannotHold) {
    const std::vector<uint32_t> black_white = {kBlack, kWhite}, gray = {kBlack, 0x808080};
    struct Case {
        int depth;
        const std::vector<uint32_t>* colors;
        size_t count;
        const char* refusal;
    } cases[] = {
        {1, &black_white, 2, ""},
        {1, &gray, 2, "has colors other than black and white; a 1-bit WPG file holds only black and white (use --depth 4 or 8)"},
        {4, &gray, 16, ""},
        {4, &gray, 17, "has 17 colors; depth 4 holds at most 16 (wpg never reduces colors)"},
        {8, &gray, 256, ""},
        {8, &gray, 257, "has 257 colors; depth 8 holds at most 256 (wpg never reduces colors)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DepthRefusal(c.depth, *c.colors, c.count, "--depth 4 or 8", "wpg"), c.refusal)
            << "depth " << c.depth << ", " << c.count << " colors";
    }
}

// The colors a loaded bitmap is shown in: its palette, else the gray ramp of its depth.
TEST(DisplayColors, PaletteOrTheGrayRampOfTheDepth) {
    HostBitmap bitmap;
    memset(&bitmap, 0, sizeof bitmap);
    uint8_t colors[256][3];
    bool grays = false;
    const struct {
        int32_t depth;
        std::vector<uint8_t> levels;
    } ramps[] = {{1, {0x00, 0xFF}}, {4, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}}};
    for (const auto& ramp : ramps) {
        EXPECT_EQ(TakeDisplayColors(bitmap, ramp.depth, colors, &grays), (int32_t)ramp.levels.size());
        EXPECT_TRUE(grays);
        for (size_t i = 0; i < ramp.levels.size(); ++i) EXPECT_EQ(colors[i][1], ramp.levels[i]) << ramp.depth << ", " << i;
    }
    EXPECT_EQ(TakeDisplayColors(bitmap, 8, colors, &grays), 256);
    EXPECT_EQ(colors[128][0], 128);
    EXPECT_EQ(colors[255][2], 255);

    bitmap.descriptor.ColorCount = 2;
    bitmap.palette[1][PALETTE_RED] = 0x12;
    bitmap.palette[1][PALETTE_GREEN] = 0x34;
    bitmap.palette[1][PALETTE_BLUE] = 0x56;
    EXPECT_EQ(TakeDisplayColors(bitmap, 8, colors, &grays), 2);
    EXPECT_FALSE(grays);
    EXPECT_EQ(colors[1][0], 0x12);
    EXPECT_EQ(colors[1][1], 0x34);
    EXPECT_EQ(colors[1][2], 0x56);
    EXPECT_EQ(colors[2][0] | colors[2][1] | colors[2][2], 0);  // black past the color map
}
