// fltLoad of the second module: rows, palette and target fields for every depth and both
// compressions, each run-length code, and every exit with its release order.
#include <gtest/gtest.h>

#include "tests/wpg1/load/reader_test_util.h"
#include "tests/wpg2/wpg2_test_util.h"

using namespace wpgtest;
using namespace wpg2test;

namespace {

TEST(Wpg2Load, EveryDepthBothCompressions) {
    for (int bits : {1, 2, 4, 8}) {
        for (int compression : {0, 1}) {
            for (int width : {1, 7, 23, 33}) {  // 23 and 33 at 2 bits: whole words, then single bytes
                const Picture picture = MakePicture(width, 11, bits);
                const Bytes file = PictureFile(picture, compression);
                for (uint32_t buffer : {1u, 3u, 64u, 65536u}) {
                    const std::string where = "bits " + std::to_string(bits) + " compression " +
                                              std::to_string(compression) + " width " + std::to_string(width) +
                                              " buffer " + std::to_string(buffer);
                    ResetAll();
                    LoadSetup setup;
                    setup.read_buffer_size = buffer;
                    const LoadOutcome out = LoadWpg2(file, setup);
                    ASSERT_EQ(out.result, 1) << where;
                    EXPECT_EQ(RowsOf(out), DeliveredRows(picture)) << where;
                    EXPECT_EQ(out.target.ColorCount, 1 << bits) << where;
                    EXPECT_EQ(out.palette.size(), 4u << bits) << where;
                    EXPECT_EQ(out.target.XResolution, 300) << where;
                    EXPECT_EQ(out.target.YResolution, 150) << where;
                    EXPECT_EQ(out.target.RowLayout, ROW_LAYOUT_TOP_FIRST) << where;
                }
            }
        }
    }
}

// Palette records merge in file order, later entries over earlier ones; entries none defines
// are black; a file without any gets the gray default.
TEST(Wpg2Load, PaletteRecords) {
    const struct {
        const char* name;
        Bytes file;
        std::string palette;  // blue, green, red, 0 per entry as KernelSetPalette receives it
    } cases[] = {
        {"Split", Wpg2Builder().Palette(2, {{7, 8, 9}, {10, 11, 12}}).Palette(0, {{1, 2, 3}}).Palette(1, {{4, 5, 6}})
                      .BitmapData(4, 1, 2, 0, Hex("1B")).bytes,
         "03 02 01 00 06 05 04 00 09 08 07 00 0C 0B 0A 00"},
        {"LaterWins", Wpg2Builder().Palette(0, {{1, 1, 1}, {2, 2, 2}}).Palette(1, {{9, 9, 9}})
                          .BitmapData(8, 1, 1, 0, Hex("0F")).bytes,
         "01 01 01 00 09 09 09 00"},
        {"NotDefinedIsBlack", Wpg2Builder().Palette(1, {{5, 6, 7}}).BitmapData(8, 1, 1, 0, Hex("0F")).bytes,
         "00 00 00 00 07 06 05 00"},
        {"PastEntry255Dropped", Wpg2Builder().Palette(0xFFFF, {{5, 6, 7}}).Palette(1, {{5, 6, 7}})
                                    .BitmapData(8, 1, 1, 0, Hex("0F")).bytes,
         "00 00 00 00 07 06 05 00"},
        {"CountPastRecordNotRead", Wpg2Builder().Record(WPG2_PALETTE, Hex("00 00 09 00  01 02 03 00"))
                                       .BitmapData(8, 1, 1, 0, Hex("0F")).bytes,
         "03 02 01 00 00 00 00 00"},
        {"NoneIsGray1", Wpg2Builder().BitmapData(8, 1, 1, 0, Hex("0F")).bytes, "00 00 00 00 FF FF FF 00"},
        {"NoneIsGray2", Wpg2Builder().BitmapData(4, 1, 2, 0, Hex("1B")).bytes,
         "00 00 00 00 55 55 55 00 AA AA AA 00 FF FF FF 00"},
        {"AfterTheBitmapIgnored", Wpg2Builder().BitmapData(8, 1, 1, 0, Hex("0F")).Palette(0, {{1, 2, 3}}).bytes,
         "00 00 00 00 FF FF FF 00"},
    };
    for (const auto& c : cases) {
        ResetAll();
        const LoadOutcome out = LoadWpg2(c.file);
        ASSERT_EQ(out.result, 1) << c.name;
        EXPECT_EQ(ToHex(out.palette), c.palette) << c.name;
    }
    // The 16 and 256 grays.
    ResetAll();
    const LoadOutcome sixteen = LoadWpg2(Wpg2Builder().BitmapData(2, 1, 3, 0, Hex("0F")).bytes);
    ASSERT_EQ(sixteen.palette.size(), 64u);
    EXPECT_EQ(ToHex(Bytes(sixteen.palette.begin() + 4, sixteen.palette.begin() + 8)), "11 11 11 00");
    ResetAll();
    const LoadOutcome all = LoadWpg2(Wpg2Builder().BitmapData(1, 1, 4, 0, Hex("0F")).bytes);
    ASSERT_EQ(all.palette.size(), 1024u);
    EXPECT_EQ(ToHex(Bytes(all.palette.begin() + 4 * 200, all.palette.begin() + 4 * 201)), "C8 C8 C8 00");
}

// Each code on an 8-bit image 4 wide, as a table: code bytes, then the rows.
TEST(Wpg2Load, RunLengthCodes) {
    const struct {
        const char* name;
        const char* codes;
        std::vector<std::string> rows;
    } cases[] = {
        {"Literal", "03 01 02 03 04  01 05 06  01 07 08", {"01 02 03 04", "05 06 07 08"}},
        {"RunsAcrossRows", "85 09  81 07", {"09 09 09 09", "09 09 07 07"}},
        {"ZerosOnes", "7F 02  FF 04", {"00 00 00 FF", "FF FF FF FF"}},
        {"RepeatRunAfterLiteral", "81 07  00 05  FD 04", {"07 07 05 07", "07 07 07 07"}},
        {"RepeatRunBeforeAnyRun", "FD 03  03 01 02 03 04", {"00 00 00 00", "01 02 03 04"}},
        {"RepeatRow", "03 01 02 03 04  FE 00", {"01 02 03 04", "01 02 03 04"}},
        {"RepeatRowFirst", "FE 00  03 01 02 03 04", {"00 00 00 00", "01 02 03 04"}},
        {"RepeatRowPastHeight", "03 01 02 03 04  FE FF", {"01 02 03 04", "01 02 03 04"}},
        {"XorToRowEnd", "03 01 02 03 04  00 10  7E 01 0F 0F  00 20", {"01 02 03 04", "10 0D 0C 24"}},
        {"XorThenRuns", "83 07  7E 00 05  FD 00  7F 00  FF 00", {"07 07 07 07", "02 00 07 F8"}},
        {"XorEndsWithRow", "7E 00 01  82 05  83 06", {"01 05 05 05", "06 06 06 06"}},
        {"XorElementSize2", "03 01 02 03 04  7D 02  7E 00 0F 0F  00 30 40", {"01 02 03 04", "0E 0D 33 44"}},
        // The XOR code is one byte, with no count and no elements: any code after it produces
        // bytes XORed with the row above, to the row's end (as the real files use it).
        {"XorThenZerosIsTheRowAbove", "03 01 02 03 04  7E 7F 03", {"01 02 03 04", "01 02 03 04"}},
        {"XorThenOnes", "03 01 02 03 04  7E FF 03", {"01 02 03 04", "FE FD FC FB"}},
        {"XorThenRunAndRepeatRun", "03 01 02 03 04  7E 81 10  FD 01", {"01 02 03 04", "11 12 13 14"}},
        {"XorMidRow", "03 01 02 03 04  01 10 20  7E 81 01", {"01 02 03 04", "10 20 02 05"}},
        {"XorThenElementSize", "03 01 02 03 04  7E 7D 02 81 01 01", {"01 02 03 04", "00 03 02 05"}},
        {"XorNotIntoTheNextRow", "7E 04 01 02 03 04 05  7F 02", {"01 02 03 04", "05 00 00 00"}},
        // Left to us: a second XOR code keeps XOR on (GraphicsMagick turns it off again). A
        // repeat-row code after an XOR code still stands where its row starts, and the XOR
        // holds for the row after the repeats, as in GraphicsMagick (libwpg gives 00 rows).
        {"XorTwiceStaysOn", "03 01 02 03 04  7E 7E 7F 01 81 10", {"01 02 03 04", "01 02 13 14"}},
        {"XorThenRepeatRow", "03 01 02 03 04  7E FE 00", {"01 02 03 04", "01 02 03 04"}},
        {"XorHoldsPastRepeatRow", "03 01 02 03 04  7E FE 00  7F 01 81 10  03 05 06 07 08",
         {"01 02 03 04", "01 02 03 04", "01 02 13 14", "05 06 07 08"}},
        {"ElementSize2", "7D 02  81 01 02  01 03 04 05 06", {"01 02 01 02", "03 04 05 06"}},
        {"ElementSize3Straddles", "7D 03  80 01 02 03  82 04 05 06", {"01 02 03 04", "05 06 04 05"}},
        {"ElementSizeFills", "7D 02  7F 00  FF 00  80 05 06  FD 00", {"00 00 FF FF", "05 06 05 06"}},
        {"ElementSizeBackTo1", "7D 02  00 01 02  7D 01  81 09  03 01 02 03 04", {"01 02 09 09", "01 02 03 04"}},
        {"ExtraAfterLastRowDropped", "03 01 02 03 04  07 05 06 07 08", {"01 02 03 04", "05 06 07 08"}},
    };
    for (const auto& c : cases) {
        ResetAll();
        const uint16_t height = (uint16_t)c.rows.size();
        const Bytes file = Wpg2Builder().Palette(0, MakeColors(256)).BitmapData(4, height, 4, 1, Hex(c.codes)).End().bytes;
        const LoadOutcome out = LoadWpg2(file);
        EXPECT_EQ(out.result, 1) << c.name;
        EXPECT_EQ(readertest::DeliveredRows(out), c.rows) << c.name;
        // The reference rule agrees.
        const Wpg2Decoded reference = ReferenceWpg2Decode(Hex(c.codes), 4, height, 1);
        EXPECT_EQ(reference.result, 1) << c.name;
        EXPECT_EQ(reference.rows, RowsOf(out)) << c.name;
    }
}

// Row data that is refused: the rows before it are delivered, then -9.
TEST(Wpg2Load, RefusedRowData) {
    const struct {
        const char* name;
        const char* codes;
        int compression;
        size_t rows_delivered;
    } cases[] = {
        {"CutInLiteral", "03 01 02 03 04  03 05 06", 1, 1},
        {"CutBeforeCount", "03 01 02 03 04  FF", 1, 1},
        {"CutInRunElement", "7D 02  81 01", 1, 0},
        {"ElementSize0", "7D 00  03 01 02 03 04", 1, 0},
        {"ElementSize9", "03 01 02 03 04  7D 09", 1, 1},
        {"RepeatRowInsideRow", "01 01 02  FE 00", 1, 0},
        {"XorLastByte", "03 01 02 03 04  7E", 1, 1},
        {"XorThenCutCount", "03 01 02 03 04  7E 7F", 1, 1},
        {"XorThenRepeatRowInsideRow", "03 01 02 03 04  00 09  7E FE 00", 1, 1},
        {"Empty", "", 1, 0},
        {"UncompressedShort", "01 02 03 04 05 06 07", 0, 1},
    };
    for (const auto& c : cases) {
        ResetAll();
        const Bytes file = Wpg2Builder().BitmapData(4, 2, 4, (uint8_t)c.compression, Hex(c.codes)).End().bytes;
        const LoadOutcome out = LoadWpg2(file);
        EXPECT_EQ(out.result, -9) << c.name;
        EXPECT_EQ(out.deliveries.size(), c.rows_delivered) << c.name;
        EXPECT_EQ(ReferenceWpg2Decode(Hex(c.codes), 4, 2, c.compression).result, -9) << c.name;
    }
}

// The row data ends with its record: the bytes of the next record are not rows.
TEST(Wpg2Load, RowDataEndsWithItsRecord) {
    const Bytes file = Wpg2Builder().BitmapData(4, 2, 4, 0, Hex("01 02 03 04")).Record(0x0A, Hex("05 06 07 08")).bytes;
    for (uint32_t buffer : {1u, 4u, 4096u}) {
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = buffer;
        const LoadOutcome out = LoadWpg2(file, setup);
        EXPECT_EQ(out.result, -9) << buffer;
        EXPECT_EQ(readertest::DeliveredRows(out), std::vector<std::string>{"01 02 03 04"}) << buffer;
    }
}

// Kernel and host calls of each exit, in order (the scan's reads and seeks left out).
TEST(Wpg2Load, CallsOfEachExit) {
    const Bytes file = Wpg2Builder().BitmapData(4, 2, 4, 0, Hex("01 02 03 04 05 06 07 08")).End().bytes;
    const struct {
        const char* name;
        testkernel::Op fail_op;
        int fail_nth;
        int32_t target_depth;
        int32_t result;
        const char* trail;
    } cases[] = {
        {"Success", testkernel::Op::Open, 0, 8, 1,
         "Open Palette(256) Alloc(4) Alloc(32) Fill Fill Row(0:7) Row(1:11) FreeRead FreeRow Close"},
        {"OpenFails", testkernel::Op::Open, 1, 8, -10, "Open!"},
        {"TargetDepth", testkernel::Op::Open, 0, 2, -27, ""},
        {"ReadBufferFails", testkernel::Op::Alloc, 1, 8, -1, "Open Palette(256) Alloc(4)! Close"},
        {"RowBufferFails", testkernel::Op::Alloc, 2, 8, -1, "Open Palette(256) Alloc(4) Alloc(32)! Close FreeRead"},
    };
    for (const auto& c : cases) {
        ResetAll();
        if (c.fail_nth) testkernel::FailNth(c.fail_op, c.fail_nth);
        LoadSetup setup;
        setup.read_buffer_size = 4;
        setup.target_depth = c.target_depth;
        const LoadOutcome out = LoadWpg2(file, setup);
        EXPECT_EQ(out.result, c.result) << c.name;
        EXPECT_EQ(readertest::Trail(testkernel::Log()), c.trail) << c.name;
        EXPECT_EQ(testkernel::LiveBlocks(), 0) << c.name;
        EXPECT_EQ(testkernel::OpenHandles(), 0) << c.name;
    }
}

// A deeper bitmap is refused with -27 after the scan, the target untouched.
TEST(Wpg2Load, DeeperBitmapRefused) {
    ResetAll();
    const Bytes file = Wpg2Builder().Palette(0, MakeColors(4)).BitmapData(4, 2, 8, 0, Bytes(24, 1)).End().bytes;
    LoadSetup setup;
    setup.target_width = 4;
    setup.target_height = 2;
    const LoadOutcome out = LoadWpg2(file, setup);
    EXPECT_EQ(out.result, -27);
    EXPECT_TRUE(out.palette.empty());
    EXPECT_EQ(readertest::Trail(testkernel::Log()), "Open Close");
}

// A 2-bit row widened: each pixel's index kept, padding pixels of an odd width from the data.
TEST(Wpg2Load, TwoBitRowsWidened) {
    ResetAll();
    const Bytes file = Wpg2Builder().BitmapData(5, 1, 2, 0, Hex("1B C6")).End().bytes;
    const LoadOutcome out = LoadWpg2(file);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(readertest::DeliveredRows(out), std::vector<std::string>{"01 23 30"});
    EXPECT_EQ(out.target.ColorCount, 4);
}

}  // namespace
