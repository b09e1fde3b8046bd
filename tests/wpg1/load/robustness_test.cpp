// Hostile bytes and failing calls: every kernel call of real loads failing in turn, files cut
// at every length and mutated at every byte, and the host's records written only where the
// load may write them.
#include <gtest/gtest.h>
#include <string.h>

#include "wpgfilter/exports.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/wpg1/load/reader_test_util.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/hostile_loads.h"

using namespace wpgtest;
using namespace readertest;

namespace {

Bytes SavedImage(int32_t width, int32_t height, int32_t depth, int32_t color_count) {
    Image image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.color_count = color_count;
    image.x_resolution = 300;
    image.y_resolution = 150;
    for (int i = 0; i < 256; ++i) image.palette.push_back({(uint8_t)i, (uint8_t)(i * 3), (uint8_t)(255 - i)});
    const int32_t stride = WpgStride(width, depth);
    for (int32_t y = 0; y < height; ++y) {
        // Runs, literals and a plain row, so that every packet kind the saver writes appears.
        Bytes row = y % 3 == 0 ? Ascending((uint8_t)(y * 7), (size_t)stride) : Repeat((uint8_t)(y * 5), (size_t)stride);
        if (y % 3 == 2 && stride > 4) row[2] ^= 0x55;
        image.rows.push_back(row);
    }
    ResetAll();
    EXPECT_EQ(SaveImage(image), 1);
    return SavedFile();
}

// A 4-bit placed bitmap with every packet kind the loader takes, no end record.
Bytes HandMadeFourBit() {
    WpgBuilder file;
    file.Start(6, 5)
        .Record(0x1B, Hex("01 02 03"))
        .ColorMap(0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})
        .ColorMap(14, {{10, 11, 12}, {13, 14, 15}})
        .PlacedBitmap(6, 5, 4, 72, 96, Hex("03 12 34 56  80 00 82 AB 81 CD  00 01  80 03"));
    return file.bytes;
}

struct SweepCase {
    const char* name;
    Bytes file;
    uint32_t read_buffer_size;
};

std::vector<SweepCase> SweepCases() {
    return {
        {"OneBitBuffer1", SavedImage(19, 4, 1, 2), 1},
        {"FourBitBuffer5", SavedImage(33, 6, 4, 16), 5},
        {"EightBitBuffer1", SavedImage(300, 3, 8, 256), 1},
        {"EightBitBuffer129", SavedImage(300, 5, 8, 256), 129},
        {"EightBitBuffer4096", SavedImage(700, 4, 8, 256), 4096},
        {"PlacedFourBitBuffer2", HandMadeFourBit(), 2},
    };
}

// The first module's side: a seek that does not move makes the walk read other bytes as
// records, so a failing seek may give any result a hostile file may, rows included.
HostileRules FirstModuleRules() {
    return {&FirstModuleEntryPoints(), {1, 0, -9}, {1, -9}, {1, -9}, {1, 0, -1, -9}, false};
}

// Each call of each load failing in turn.
TEST(Robustness, LoadFaultSweep) {
    WPG_SKIP_IN_FAULT_SWEEP_MODE();
    for (const SweepCase& c : SweepCases()) SweepLoadCalls(FirstModuleRules(), c.name, c.file, c.read_buffer_size);
}

// A fill that comes back short: the rows whose bytes came are delivered, then -9.
TEST(Robustness, ShortReadInRowData) {
    const Bytes file = BitmapFile(4, 4, 8, Hex("84 01 84 02 84 03 84 04"));
    ResetAll();
    LoadSetup setup;
    setup.read_buffer_size = 4;
    // Fills: 84 01 84 02, then 84 03 84 04 after the 4th byte, then the end record's 2 bytes.
    LoadOutcome clean = LoadFile(file, setup);
    ASSERT_EQ(clean.result, 1);
    const int reads = CountOps(testkernel::Op::Read);
    ResetAll();
    testkernel::FailNth(testkernel::Op::Read, reads - 1);  // the second fill brings 84 03 only
    LoadOutcome out = LoadFile(file, setup);
    EXPECT_EQ(out.result, -9);
    EXPECT_EQ(DeliveredRows(out), (std::vector<std::string>{"01 01 01 01", "02 02 02 02", "03 03 03 03"}));
    EXPECT_EQ(Trail(testkernel::Log()),
              "Open Alloc(4) Alloc(32) Fill Row(0:7) Fill Row(1:3) Row(2:3) FreeRead FreeRow Close");
}

// The target and the request, filled with a pattern: the load writes only ColorCount,
// RowLayout, OrderCode and the resolutions, and nothing at all on -27, -10 and -9.
TEST(Robustness, LoadWritesOnlyItsFields) {
    const struct {
        const char* name;
        Bytes file;  // empty: no file
        int32_t target_depth;
        testkernel::Op fail_op;
        int fail_nth;
        int32_t row_result;
        int32_t result;
        int32_t color_count;  // -1: the target is untouched
        int32_t y_resolution;
        uint32_t read_buffer_size = 64;
    } cases[] = {
        {"OneBit", SavedImage(9, 2, 1, 2), 8, testkernel::Op::Open, 0, 1, 1, 2, 150},
        {"FourBitNoMap", BitmapFile(2, 1, 4, Hex("81 12")), 1, testkernel::Op::Open, 0, 1, 1, 0, 200},
        {"EightBit", SavedImage(5, 2, 8, 256), 32, testkernel::Op::Open, 0, 1, 1, 256, 150},
        {"NoMemory", SavedImage(5, 2, 8, 256), 8, testkernel::Op::Alloc, 1, 1, -1, 256, 150},
        // A read buffer of 0 bytes fails where the allocation would, with the fields set.
        {"ReadBufferSize0", SavedImage(5, 2, 8, 256), 8, testkernel::Op::Open, 0, 1, -1, 256, 150, 0},
        {"Overrun", BitmapFile(2, 2, 8, Hex("83 00 82 00"), {{1, 2, 3}}), 8, testkernel::Op::Open, 0, 1, 0, 1, 200},
        {"CallbackStops", SavedImage(5, 2, 8, 256), 8, testkernel::Op::Open, 0, 7, 7, 256, 150},
        {"TargetDepth", SavedImage(5, 2, 8, 256), 2, testkernel::Op::Open, 0, 1, -27, -1, 150},
        {"NoFile", {}, 8, testkernel::Op::Open, 0, 1, -10, -1, 200},
        {"OpenFails", SavedImage(5, 2, 8, 256), 8, testkernel::Op::Open, 1, 1, -10, -1, 150},
        {"BadFile", Hex("FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00 10 00"), 8, testkernel::Op::Open, 0, 1, -9, -1, 200},
        {"FileDepth2", BitmapFile(2, 1, 2, Hex("81 12"), {{1, 2, 3}}), 8, testkernel::Op::Open, 0, 1, -9, -1, 200},
        {"ScanReadFails", SavedImage(5, 2, 8, 256), 8, testkernel::Op::Read, 5, 1, -9, -1, 150},
    };
    for (const auto& c : cases) {
        ResetAll();
        if (!c.file.empty()) testkernel::PutFile("in.wpg", c.file);
        if (c.fail_nth) testkernel::FailNth(c.fail_op, c.fail_nth);
        const int32_t row_result = c.row_result;
        Host().row_result = [row_result](int32_t) { return row_result; };
        BitmapDescriptor target_before, target;
        EXPECT_EQ(LoadIntoPattern(FirstModuleEntryPoints(), c.target_depth, c.read_buffer_size, c.name,
                                  &target_before, &target),
                  c.result)
            << c.name;
        if (c.color_count < 0) {
            EXPECT_EQ(memcmp(&target, &target_before, sizeof target), 0) << c.name;
            EXPECT_EQ(CountOps(testkernel::Op::SetPalette), 0) << c.name;
            continue;
        }
        EXPECT_EQ(target.ColorCount, c.color_count) << c.name;
        EXPECT_EQ(target.RowLayout, ROW_LAYOUT_TOP_FIRST) << c.name;
        EXPECT_EQ(target.OrderCode, 1) << c.name;  // the pattern is neither 0 nor 1
        EXPECT_EQ(target.XResolution, 300) << c.name;
        EXPECT_EQ(target.YResolution, c.y_resolution) << c.name;
        ExpectOnlyLoadFieldsWritten(target_before, target, c.name);
    }
}

std::vector<std::pair<const char*, Bytes>> HostileBases() {
    return {
        {"Saved1Bit", SavedImage(8, 1, 1, 2)},
        {"Saved4Bit", SavedImage(21, 4, 4, 5)},
        {"Saved8Bit", SavedImage(40, 5, 8, 256)},
        {"Placed4Bit", HandMadeFourBit()},
    };
}

TEST(Robustness, EveryCut) {
    WPG_SKIP_IN_FAULT_SWEEP_MODE();
    for (const auto& base : HostileBases()) LoadEveryCut(FirstModuleRules(), base.first, base.second);
}

TEST(Robustness, EveryByteMutated) {
    WPG_SKIP_IN_FAULT_SWEEP_MODE();
    for (const auto& base : HostileBases()) {
        if (base.second.size() > 400) continue;  // the 8-bit file's 768 palette bytes add nothing
        LoadEveryByteMutated(FirstModuleRules(), base.first, base.second, {1, 64}, false);
    }
    // The 8-bit file outside its palette bytes.
    LoadEveryByteMutated(FirstModuleRules(), "Saved8Bit", SavedImage(40, 5, 8, 256), {5}, false, 32, 800);
}

}  // namespace
