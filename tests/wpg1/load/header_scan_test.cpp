// The header scanner with colors collected: how color maps merge into the palette, and where
// the scan leaves the file.
#include <gtest/gtest.h>
#include <string.h>

#include "modules/wpg1/header_scan.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/wpg1/load/reader_test_util.h"

using namespace wpgtest;
using namespace readertest;

namespace {

const uint8_t kUnset = 0x99;  // what the caller's record holds before the scan

struct ScanOutcome {
    int ok = 0;
    WpgImageInfo info;
    int64_t position = -1;
};

ScanOutcome Scan(const Bytes& file, int collect = 1) {
    ResetAll();
    testkernel::PutFile("scan.wpg", file);
    const int32_t handle = testkernel::OpenForHost("scan.wpg");
    ScanOutcome out;
    memset(&out.info, kUnset, sizeof out.info);
    out.ok = ScanWpgHeader(handle, &out.info, collect);
    out.position = testkernel::PositionOf(handle);
    testkernel::CloseForHost(handle);
    return out;
}

std::string Entry(const WpgImageInfo& info, int index) {
    return ToHex(Bytes(info.Palette[index], info.Palette[index] + 3));
}

std::vector<std::array<uint8_t, 3>> Colors(int count, uint8_t tag) {
    std::vector<std::array<uint8_t, 3>> colors;
    for (int i = 0; i < count; ++i) colors.push_back({tag, (uint8_t)i, (uint8_t)(i ^ 0xFF)});
    return colors;
}

TEST(Scan, SmallFileWithColors) {
    const Bytes file = Hex(
        "FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00"
        "0F 06 01 00 08 00 01 00  0E 0A 00 00 02 00 00 00 00 FF FF FF"
        "0B FF 00 80 0C 00 08 00 01 00 01 00 2C 01 C8 00  01 FF  10 00");
    ScanOutcome out = Scan(file);
    ASSERT_EQ(out.ok, 1);
    EXPECT_EQ(out.position, 52);
    EXPECT_EQ(out.info.PaletteCount, 2);
    EXPECT_EQ(Entry(out.info, 0), "00 00 00");
    EXPECT_EQ(Entry(out.info, 1), "FF FF FF");
    EXPECT_EQ(Entry(out.info, 2), "99 99 99");  // never cleared by the scan
    EXPECT_EQ(out.info.Width, 8u);
    EXPECT_EQ(out.info.Height, 1u);
    EXPECT_EQ(out.info.Depth, 1u);
    EXPECT_EQ(out.info.XResolution, 300);
    EXPECT_EQ(out.info.YResolution, 200);
}

// Files the saver writes: the color map's size sets where the row data begins.
TEST(Scan, SavedFiles) {
    const struct {
        int32_t depth, color_count;
        int64_t row_data;
        int32_t palette_count;
    } cases[] = {{1, 2, 52, 2}, {4, 16, 94, 16}, {4, 3, 55, 3}, {8, 256, 816, 256}, {8, 2, 816, 256}};
    for (const auto& c : cases) {
        Image image;
        image.width = 3;
        image.height = 1;
        image.depth = c.depth;
        image.color_count = c.color_count;
        image.palette = Colors(256, 4);
        image.rows = {Hex("01 02 03")};
        ResetAll();
        ASSERT_EQ(SaveImage(image), 1);
        ScanOutcome out = Scan(SavedFile());
        ASSERT_EQ(out.ok, 1) << c.depth << " " << c.color_count;
        EXPECT_EQ(out.position, c.row_data) << c.depth << " " << c.color_count;
        EXPECT_EQ(out.info.PaletteCount, c.palette_count) << c.depth << " " << c.color_count;
        EXPECT_EQ(Entry(out.info, c.palette_count - 1), ToHex({4, (uint8_t)(c.palette_count - 1), (uint8_t)~(c.palette_count - 1)}));
    }
}

// Color maps merge: later records overwrite, PaletteCount only grows, to at most 256.
TEST(Scan, ColorMapsMerge) {
    auto map = [](uint16_t first, const std::vector<std::array<uint8_t, 3>>& colors) {
        WpgBuilder builder;
        builder.bytes.clear();
        return builder.ColorMap(first, colors).bytes;
    };
    // A color map whose count (2) reaches past its record (one entry): the count governs the
    // entries read, the length where the walk goes on.
    const Bytes overlong = Hex("0E 07 00 00 02 00 0A 0B 0C   01 03 0D 0E 0F");
    const struct {
        const char* name;
        Bytes maps;
        int32_t count;
        std::vector<std::pair<int, std::string>> entries;
    } cases[] = {
        {"Overlap", Concat({map(0, Colors(16, 1)), map(8, Colors(16, 2))}), 24,
         {{0, "01 00 FF"}, {7, "01 07 F8"}, {8, "02 00 FF"}, {23, "02 0F F0"}, {24, "99 99 99"}}},
        {"Shrinking", Concat({map(0, Colors(16, 1)), map(0, Colors(2, 2))}), 16,
         {{1, "02 01 FE"}, {2, "01 02 FD"}}},
        {"At250Count10", map(250, Colors(10, 3)), 256, {{249, "99 99 99"}, {250, "03 00 FF"}, {255, "03 05 FA"}}},
        {"At300Count5", map(300, Colors(5, 3)), 256, {{0, "99 99 99"}, {255, "99 99 99"}}},
        {"At10Count0", map(10, {}), 10, {{0, "99 99 99"}, {9, "99 99 99"}}},
        {"At255Count1", map(255, Colors(1, 5)), 256, {{255, "05 00 FF"}}},
        {"CountBeyondRecord", overlong, 2, {{0, "0A 0B 0C"}, {1, "01 03 0D"}}},
        {"NoColorMap", {}, 0, {{0, "99 99 99"}}},
    };
    for (const auto& c : cases) {
        WpgBuilder file;
        file.Start(1, 1).Raw(c.maps).Bitmap(1, 1, 8, 5, 6, Hex("81 00")).End();
        ScanOutcome out = Scan(file.bytes);
        ASSERT_EQ(out.ok, 1) << c.name;
        EXPECT_EQ(out.info.PaletteCount, c.count) << c.name;
        for (const auto& entry : c.entries) EXPECT_EQ(Entry(out.info, entry.first), entry.second) << c.name << " " << entry.first;
        // The walk went on to the bitmap record whatever the maps held.
        EXPECT_EQ(out.info.XResolution, 5) << c.name;
        EXPECT_EQ(out.position, (int64_t)file.bytes.size() - 4) << c.name;
    }
}

// Without colors the maps are passed over: nothing of Palette is written, PaletteCount is 0.
TEST(Scan, WithoutColors) {
    WpgBuilder file;
    file.Start(1, 1).ColorMap(0, Colors(4, 1)).Bitmap(1, 1, 8, 5, 6, Hex("81 00")).End();
    ScanOutcome out = Scan(file.bytes, 0);
    ASSERT_EQ(out.ok, 1);
    EXPECT_EQ(out.info.PaletteCount, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(out.info, i), "99 99 99") << i;
}

// A color map being collected that the file cuts short fails the scan; passed over, the
// same bytes fail only at the next type byte.
TEST(Scan, ColorMapCutShort) {
    const Bytes file = Concat({Bytes(kWpgHeader, kWpgHeader + 16), Hex("0E 0A 00 00 02 00 01 02 03 04")});
    EXPECT_EQ(Scan(file, 1).ok, 0);
    EXPECT_EQ(testkernel::Log().back().op, testkernel::Op::Read);
    EXPECT_EQ(Scan(file, 0).ok, 0);
}

TEST(Scan, PlacedBitmapLeavesPayloadOffset20) {
    WpgBuilder file;
    file.Start(1, 1).PlacedBitmap(7, 9, 4, 1, 2, Hex("81 00"));
    ScanOutcome out = Scan(file.bytes);
    ASSERT_EQ(out.ok, 1);
    EXPECT_EQ(out.position, 16 + 8 + 2 + 20);
    EXPECT_EQ(out.info.Width, 7u);
    EXPECT_EQ(out.info.Height, 9u);
    EXPECT_EQ(out.info.Depth, 4u);
}

}  // namespace
