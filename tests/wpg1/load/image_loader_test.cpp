// fltLoad: packets to rows, flags, palettes, target fields, read timing and every exit with
// its release order, each as a table of bytes and the calls the load made.
#include <gtest/gtest.h>

#include "wpgfilter/exports.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/wpg1/load/reader_test_util.h"

using namespace wpgtest;
using namespace readertest;

namespace {

struct PacketCase {
    const char* name;
    uint16_t width, height, depth;
    Bytes packets;
    int32_t result;
    std::vector<std::string> rows;  // hex of the first row_bytes of each delivery
    std::vector<int32_t> flags;     // empty: not checked
    size_t row_bytes = 0;           // 0: the stride
    int32_t target_width = -1;
};

const PacketCase kPacketCases[] = {
    {"LiteralRepeatRun", 4, 5, 8, Hex("04 01 02 03 04  00 02  84 09"), 1,
     {"01 02 03 04", "01 02 03 04", "01 02 03 04", "01 02 03 04", "09 09 09 09"}, {FIRST_ROW, MIDDLE_ROW, MIDDLE_ROW, MIDDLE_ROW, LAST_ROW}},
    // Row 1 is decoded over row 0 and delivered the moment its repeat-row packet is read.
    {"RepeatEndsPartialRow", 4, 3, 8, Hex("84 01  82 07 00 00  84 03"), 1,
     {"01 01 01 01", "07 07 01 01", "03 03 03 03"}, {FIRST_ROW, MIDDLE_ROW, LAST_ROW}},
    // Deliveries still owed after the last row are dropped.
    {"RepeatPastLastRow", 4, 3, 8, Hex("84 01  00 09"), 1, {"01 01 01 01", "01 01 01 01", "01 01 01 01"}, {}},
    {"WhiteFills", 4, 1, 8, Hex("80 00  80 03  01 42"), 1, {"FF FF FF 42"}, {ONLY_ROW}},
    {"RunOfOne", 1, 1, 8, Hex("81 5A"), 1, {"5A"}, {}},
    {"RunOf127", 127, 1, 8, Hex("FF 33"), 1, {ToHex(Repeat(0x33, 127))}, {}},
    {"OverrunFirstRow", 4, 3, 8, Hex("85 01"), 0, {}, {}},
    // The last row may run past its stride: it is delivered all the same.
    {"OverrunLastRow", 4, 3, 8, Hex("84 01  84 02  83 03 82 04"), 1,
     {"01 01 01 01 00", "02 02 02 02 00", "03 03 03 04 04"}, {FIRST_ROW, MIDDLE_ROW, LAST_ROW}, 5},
    // The row buffer is cleared once when allocated: a repeat before any full row gives zeros.
    {"RepeatBeforeFirstFullRow", 4, 2, 8, Hex("82 07 00 01"), 1, {"07 07 00 00", "07 07 00 00"}, {}},
    {"RepeatFirst", 3, 2, 8, Hex("00 05"), 1, {"00 00 00", "00 00 00"}, {}},
    // 1 pixel wide, 1 bit: a row buffer of 20 bytes; what lands past it is dropped.
    {"WhiteFillPastBufferOneRow", 1, 1, 1, Hex("80 FF"), 1, {ToHex(Repeat(0xFF, 20))}, {ONLY_ROW}, 20},
    {"WhiteFillPastBufferTwoRows", 1, 2, 1, Hex("80 FF  81 00"), 0, {}, {}},
    {"LiteralPastBufferOneRow", 1, 1, 1, Concat({Hex("7F"), Ascending(1, 127)}), 1, {ToHex(Ascending(1, 20))},
     {ONLY_ROW}, 20},
    {"LiteralPastBufferTwoRows", 1, 2, 1, Concat({Hex("7F"), Ascending(1, 127), Hex("81 00")}), 0, {}, {}},
    {"FourBit", 3, 2, 4, Hex("02 12 30  82 45"), 1, {"12 30", "45 45"}, {}},
    {"OneBit", 9, 2, 1, Hex("02 80 00  82 FF"), 1, {"80 00", "FF FF"}, {}},
    // Width 0: no byte of row data is taken, every row is delivered at once.
    {"WidthZero", 0, 3, 8, {}, 1, {"", "", ""}, {FIRST_ROW, MIDDLE_ROW, LAST_ROW}, 0, 0},
    {"HeightZero", 4, 0, 8, Hex("84 01"), 1, {}, {}},
};

void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }

class Packets : public ::testing::TestWithParam<PacketCase> {};

TEST_P(Packets, DeliverRows) {
    const PacketCase& c = GetParam();
    ResetAll();
    Host().row_bytes = c.row_bytes;
    LoadSetup setup;
    setup.target_width = c.target_width;
    setup.read_buffer_size = 1;
    LoadOutcome out = LoadFile(BitmapFile(c.width, c.height, c.depth, c.packets), setup);
    EXPECT_EQ(out.result, c.result) << testkernel::DescribeLog();
    EXPECT_EQ(DeliveredRows(out), c.rows);
    if (!c.flags.empty()) {
        EXPECT_EQ(DeliveredFlags(out), c.flags);
    }
    for (size_t i = 0; i < out.deliveries.size(); ++i) EXPECT_EQ(out.deliveries[i].row_index, (int32_t)i);
    EXPECT_EQ(testkernel::LiveBlocks(), 0);
    EXPECT_EQ(testkernel::OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Loader, Packets, ::testing::ValuesIn(kPacketCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A literal that runs past the row buffer still takes all its bytes: with a read buffer of
// one byte, one read for the first fill and one for each of the 128 bytes taken.
TEST(Loader, LiteralPastBufferTakesAllItsBytes) {
    ResetAll();
    LoadSetup setup;
    setup.read_buffer_size = 1;
    LoadOutcome out = LoadFile(BitmapFile(1, 1, 1, Concat({Hex("7F"), Ascending(1, 127)})), setup);
    EXPECT_EQ(out.result, 1);
    // The scan's reads come first; the row data's reads are those after the allocations.
    std::string trail = Trail(testkernel::Log());
    size_t fills = 0;
    for (size_t at = trail.find("Fill"); at != std::string::npos; at = trail.find("Fill", at + 1)) ++fills;
    EXPECT_EQ(fills, 129u);
}

struct SizeCase {
    uint16_t width, depth;
    int32_t target_width;
    int64_t row_buffer;
};

// 4 x max(file width, target width) + 16; a negative target width counts as 0.
TEST(Loader, RowBufferSizes) {
    const SizeCase cases[] = {
        {4, 8, 100, 416}, {3, 4, 3, 28}, {9, 1, 9, 52}, {1, 1, 1, 20}, {0, 8, 0, 16},
        {100, 8, 4, 416}, {5, 8, -7, 36}, {65535, 8, 0, 262156},
    };
    for (const SizeCase& c : cases) {
        ResetAll();
        // A negative Width goes straight into the descriptor, past LoadFile's defaults.
        Bytes file = BitmapFile(c.width, 0, c.depth, {});
        testkernel::PutFile("in.wpg", file);
        HostBitmap target;
        HostBitmapInit(&target, 0, 0, 8);
        target.descriptor.Width = c.target_width;
        LoadRequest request{};
        request.FileName = "in.wpg";
        request.Bitmap = &target.descriptor;
        request.RowCallback = RecordingRowCallback;
        request.ReadBufferSize = 7;
        EXPECT_EQ(fltLoad(&request), 1);
        HostBitmapFree(&target);
        EXPECT_EQ(Trail(testkernel::Log()),
                  "Open" + std::string(c.depth == 1 ? " Palette(2)" : "") + " Alloc(7) Alloc(" +
                      std::to_string(c.row_buffer) + ") Fill FreeRead FreeRow Close")
            << c.width << " " << c.target_width;
    }
}

struct PaletteCase {
    const char* name;
    uint16_t depth;
    Bytes color_maps;  // whole color-map records
    int32_t color_count;
    std::string palette;  // hex of what KernelSetPalette received; empty: no call
};

Bytes ColorMapRecord(uint16_t first, const std::vector<std::array<uint8_t, 3>>& colors) {
    WpgBuilder builder;
    builder.bytes.clear();
    return builder.ColorMap(first, colors).bytes;
}

TEST(Loader, Palettes) {
    std::vector<std::array<uint8_t, 3>> forty;
    for (int i = 0; i < 40; ++i) forty.push_back({(uint8_t)i, (uint8_t)(i + 1), (uint8_t)(i + 2)});
    std::string forty_hex;
    for (int i = 0; i < 40; ++i) forty_hex += ToHex({(uint8_t)(i + 2), (uint8_t)(i + 1), (uint8_t)i, 0}) + " ";
    forty_hex.pop_back();
    const PaletteCase cases[] = {
        // Depth 1: only the red byte of entry 0 decides.
        {"OneBitRedEntry0", 1, ColorMapRecord(0, {{1, 0, 0}, {9, 9, 9}}), 2, "FF FF FF 00 00 00 00 00"},
        {"OneBitCyanEntry0", 1, ColorMapRecord(0, {{0, 255, 255}, {1, 2, 3}}), 2, "00 00 00 00 FF FF FF 00"},
        {"OneBitNoColorMap", 1, {}, 2, "00 00 00 00 FF FF FF 00"},
        {"OneBitMapAboveEntry0", 1, ColorMapRecord(1, {{200, 200, 200}}), 2, "00 00 00 00 FF FF FF 00"},
        {"OneBitFourEntries", 1, ColorMapRecord(0, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), 2,
         "00 00 00 00 FF FF FF 00"},
        {"EightBitTwo", 8, ColorMapRecord(0, {{10, 20, 30}, {40, 50, 60}}), 2, "1E 14 0A 00 3C 32 28 00"},
        {"FourBitNoColorMap", 4, {}, 0, ""},
        {"FourBitForty", 4, ColorMapRecord(0, forty), 40, forty_hex},
        // Entries that no color map defined below PaletteCount are zero.
        {"EightBitMapAt2", 8, ColorMapRecord(2, {{7, 8, 9}}), 3, "00 00 00 00 00 00 00 00 09 08 07 00"},
        {"EightBitMerged", 8, Concat({ColorMapRecord(0, {{1, 1, 1}, {2, 2, 2}}), ColorMapRecord(1, {{5, 6, 7}})}), 2,
         "01 01 01 00 07 06 05 00"},
    };
    for (const PaletteCase& c : cases) {
        ResetAll();
        WpgBuilder file;
        file.Start(1, 1).Raw(c.color_maps).Bitmap(1, 1, c.depth, 0, 0, Hex("81 00")).End();
        LoadOutcome out = LoadFile(file.bytes);
        EXPECT_EQ(out.result, 1) << c.name;
        EXPECT_EQ(out.target.ColorCount, c.color_count) << c.name;
        EXPECT_EQ(ToHex(out.palette), c.palette) << c.name;
        EXPECT_EQ(CountOps(testkernel::Op::SetPalette), c.palette.empty() ? 0 : 1) << c.name;
    }
}

TEST(Loader, EightBitSavedFileInstallsAll256) {
    ResetAll();
    Image image;
    image.width = 2;
    image.height = 1;
    image.depth = 8;
    image.color_count = 3;
    for (int i = 0; i < 256; ++i) image.palette.push_back({(uint8_t)i, (uint8_t)(255 - i), 7});
    image.rows = {Hex("00 FF")};
    ASSERT_EQ(SaveImage(image), 1);
    Bytes file = SavedFile();
    ResetAll();
    LoadOutcome out = LoadFile(file);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.target.ColorCount, 256);
    ASSERT_EQ(out.palette.size(), 1024u);
    EXPECT_EQ(ToHex(Bytes(out.palette.begin() + 4 * 200, out.palette.begin() + 4 * 201)), "07 37 C8 00");
}

TEST(Loader, OrderCodeAndTargetFields) {
    const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {5, 1}, {-1, 1}, {0x7FFFFFFF, 1}};
    for (const auto& c : cases) {
        ResetAll();
        LoadSetup setup;
        setup.order_code = c[0];
        LoadOutcome out = LoadFile(BitmapFile(4, 1, 8, Hex("84 00"), {}, 65535, 0), setup);
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.target.OrderCode, c[1]) << c[0];
        EXPECT_EQ(out.target.RowLayout, ROW_LAYOUT_TOP_FIRST);
        EXPECT_EQ(out.target.XResolution, 65535);
        EXPECT_EQ(out.target.YResolution, 0);
    }
}

// Rows come at the file's depth whatever depth the target has; other depths are refused
// before anything is opened.
TEST(Loader, TargetDepths) {
    const int32_t accepted[] = {1, 4, 8, 16, 24, 32};
    for (int32_t depth : accepted) {
        ResetAll();
        LoadSetup setup;
        setup.target_depth = depth;
        LoadOutcome out = LoadFile(BitmapFile(4, 1, 4, Hex("02 12 34")), setup);
        EXPECT_EQ(out.result, 1) << depth;
        EXPECT_EQ(DeliveredRows(out), std::vector<std::string>{"12 34"}) << depth;
    }
    const int32_t refused[] = {0, 2, 3, 7, 15, 64, -8};
    for (int32_t depth : refused) {
        ResetAll();
        LoadSetup setup;
        setup.target_depth = depth;
        EXPECT_EQ(LoadFile(BitmapFile(4, 1, 8, Hex("84 00")), setup).result, -27) << depth;
        EXPECT_TRUE(testkernel::Log().empty()) << depth;
    }
    // Refused before the open: a missing file still gives -27.
    ResetAll();
    HostBitmap target;
    HostBitmapInit(&target, 1, 1, 2);
    LoadRequest request{};
    request.FileName = "missing.wpg";
    request.Bitmap = &target.descriptor;
    request.RowCallback = RecordingRowCallback;
    request.ReadBufferSize = 16;
    EXPECT_EQ(fltLoad(&request), -27);
    target.descriptor.BitsPerPixel = 8;
    EXPECT_EQ(fltLoad(&request), -10);
    EXPECT_EQ(Trail(testkernel::Log()), "Open!");
    HostBitmapFree(&target);
}

// ROW_FLAG_LAST follows the target's Height; the rows run over the file's.
TEST(Loader, LastRowFlagFollowsTargetHeight) {
    const Bytes file = BitmapFile(2, 4, 8, Hex("82 01 82 02 82 03 82 04"));
    const struct {
        int32_t target_height;
        std::vector<int32_t> flags;
    } cases[] = {
        {4, {FIRST_ROW, MIDDLE_ROW, MIDDLE_ROW, LAST_ROW}},
        {2, {FIRST_ROW, LAST_ROW, MIDDLE_ROW, MIDDLE_ROW}},
        {1, {ONLY_ROW, MIDDLE_ROW, MIDDLE_ROW, MIDDLE_ROW}},
        {9, {FIRST_ROW, MIDDLE_ROW, MIDDLE_ROW, MIDDLE_ROW}},
        {0, {FIRST_ROW, MIDDLE_ROW, MIDDLE_ROW, MIDDLE_ROW}},
    };
    for (const auto& c : cases) {
        ResetAll();
        LoadSetup setup;
        setup.target_height = c.target_height;
        LoadOutcome out = LoadFile(file, setup);
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(DeliveredFlags(out), c.flags) << c.target_height;
    }
}

// Every read asks for ReadBufferSize bytes; a refill follows the taking of the buffer's last
// byte at once, before the row that this byte completes is delivered.
TEST(Loader, ReadTiming) {
    const Bytes file = BitmapFile(4, 3, 8, Hex("04 01 02 03 04  04 05 06 07 08  04 09 0A 0B 0C"));
    const struct {
        uint32_t size;
        std::string trail;
    } cases[] = {
        {5, "Alloc(5) Alloc(32) Fill Fill Row(0:7) Fill Row(1:3) Fill Row(2:11) FreeRead FreeRow Close"},
        {1, "Alloc(1) Alloc(32) Fill Fill Fill Fill Fill Fill Row(0:7) Fill Fill Fill Fill Fill Row(1:3)"
            " Fill Fill Fill Fill Fill Row(2:11) FreeRead FreeRow Close"},
        {15, "Alloc(15) Alloc(32) Fill Row(0:7) Row(1:3) Fill Row(2:11) FreeRead FreeRow Close"},
        {16, "Alloc(16) Alloc(32) Fill Row(0:7) Row(1:3) Row(2:11) FreeRead FreeRow Close"},
        {7, "Alloc(7) Alloc(32) Fill Row(0:7) Fill Row(1:3) Fill Row(2:11) FreeRead FreeRow Close"},
    };
    for (const auto& c : cases) {
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = c.size;
        LoadOutcome out = LoadFile(file, setup);
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(Trail(testkernel::Log()), "Open " + c.trail) << c.size;
        bool filling = false;
        for (const testkernel::Call& call : testkernel::Log()) {
            filling = filling || call.op == testkernel::Op::Alloc;
            if (filling && call.op == testkernel::Op::Read) {
                EXPECT_EQ(call.b, (int64_t)c.size);
            }
        }
        EXPECT_EQ(DeliveredRows(out), (std::vector<std::string>{"01 02 03 04", "05 06 07 08", "09 0A 0B 0C"}));
    }
}

// Every exit of fltLoad with its result and what it releases, in order.
TEST(Loader, Exits) {
    const Bytes good = BitmapFile(4, 2, 8, Hex("84 01 84 02"));
    const struct {
        const char* name;
        Bytes file;
        LoadSetup setup;
        testkernel::Op fail_op;
        int fail_nth;
        int32_t row_result;  // from row 0 on
        int32_t result;
        std::string trail;
    } cases[] = {
        {"TargetDepth", good, {2}, testkernel::Op::Open, 0, 1, -27, ""},
        {"OpenFails", good, {}, testkernel::Op::Open, 1, 1, -10, "Open!"},
        {"NotWpg", Hex("FF 57 50 44 10 00 00 00 01 16 01 00 00 00 00 00 0B 00"), {}, testkernel::Op::Open,
         0, 1, -9, "Open Close"},
        {"FileDepth2", BitmapFile(4, 2, 2, Hex("84 01 84 02")), {}, testkernel::Op::Open, 0, 1, -9, "Open Close"},
        {"FileDepth24", BitmapFile(4, 2, 24, Hex("84 01 84 02")), {}, testkernel::Op::Open, 0, 1, -9, "Open Close"},
        {"ReadBufferAlloc", good, {}, testkernel::Op::Alloc, 1, 1, -1, "Open Alloc(65536)! Close"},
        {"RowBufferAlloc", good, {}, testkernel::Op::Alloc, 2, 1, -1,
         "Open Alloc(65536) Alloc(32)! Close FreeRead"},
        {"ReadBufferSize0", good, {8, -1, -1, 0, 0}, testkernel::Op::Open, 0, 1, -1, "Open Close"},
        // A row buffer above 2^32 - 1 bytes is not asked for: it fails as a null would.
        {"RowBufferTooLarge", good, {8, 0x7FFFFFFF, 0, 0, 64}, testkernel::Op::Open, 0, 1, -1,
         "Open Alloc(64) Close FreeRead"},
        {"RowBufferLargest", good, {8, 0x3FFFFFFB, 0, 0, 64}, testkernel::Op::Alloc, 2, 1, -1,
         "Open Alloc(64) Alloc(4294967292)! Close FreeRead"},
        {"Overrun", BitmapFile(4, 2, 8, Hex("85 01 84 02")), {}, testkernel::Op::Open, 0, 1, 0,
         "Open Alloc(65536) Alloc(32) Fill FreeRead FreeRow Close"},
        {"CallbackZero", good, {}, testkernel::Op::Open, 0, 0, 0,
         "Open Alloc(65536) Alloc(32) Fill Row(0:7) FreeRead FreeRow Close"},
        {"CallbackTwo", good, {}, testkernel::Op::Open, 0, 2, 2,
         "Open Alloc(65536) Alloc(32) Fill Row(0:7) FreeRead FreeRow Close"},
        {"CallbackMinus", good, {}, testkernel::Op::Open, 0, -1234, -1234,
         "Open Alloc(65536) Alloc(32) Fill Row(0:7) FreeRead FreeRow Close"},
        {"RowDataEnds", WpgBuilder().Start(4, 3).Bitmap(4, 3, 8, 0, 0, Hex("84 01 84 02 84")).bytes, {},
         testkernel::Op::Open, 0, 1, -9,
         "Open Alloc(65536) Alloc(32) Fill Row(0:7) Row(1:3) FreeRead FreeRow Close"},
        {"AllRows", good, {}, testkernel::Op::Open, 0, 1, 1,
         "Open Alloc(65536) Alloc(32) Fill Row(0:7) Row(1:11) FreeRead FreeRow Close"},
        {"NoRows", BitmapFile(4, 0, 8, {}, {{1, 2, 3}}), {}, testkernel::Op::Open, 0, 1, 1,
         "Open Palette(1) Alloc(65536) Alloc(32) Fill FreeRead FreeRow Close"},
        {"WidthZero", BitmapFile(0, 3, 8, {}), {8, 0, -1, 0, 1}, testkernel::Op::Open, 0, 1, 1,
         "Open Alloc(1) Alloc(16) Fill Row(0:7) Row(1:3) Row(2:11) FreeRead FreeRow Close"},
    };
    for (const auto& c : cases) {
        ResetAll();
        if (c.fail_nth) testkernel::FailNth(c.fail_op, c.fail_nth);
        const int32_t row_result = c.row_result;
        Host().row_result = [row_result](int32_t) { return row_result; };
        LoadOutcome out = LoadFile(c.file, c.setup);
        EXPECT_EQ(out.result, c.result) << c.name;
        EXPECT_EQ(Trail(testkernel::Log()), c.trail) << c.name;
        EXPECT_EQ(testkernel::LiveBlocks(), 0) << c.name;
        EXPECT_EQ(testkernel::OpenHandles(), 0) << c.name;
    }
}

// Row data that ends early: the rows before are delivered, nothing after, -9 once released.
TEST(Loader, RowDataEndsEarly) {
    const struct {
        const char* packets;
        size_t rows;
    } cases[] = {
        {"", 0}, {"84", 0}, {"04 01 02 03", 0}, {"84 01 04 05 06", 1}, {"84 01 84 02 00", 2},
        {"84 01 80", 1}, {"84 01 00 01", 3},  // the repeat covers rows 1 and 2: complete
    };
    const uint32_t sizes[] = {1, 2, 3, 5, 4096};
    for (const auto& c : cases) {
        for (uint32_t size : sizes) {
            ResetAll();
            wpgtest::WpgBuilder file;
            file.Start(4, 3).Bitmap(4, 3, 8, 0, 0, Hex(c.packets));  // no end record
            LoadSetup setup;
            setup.read_buffer_size = size;
            LoadOutcome out = LoadFile(file.bytes, setup);
            EXPECT_EQ(out.result, c.rows == 3 ? 1 : -9) << c.packets << " / " << size;
            EXPECT_EQ(out.deliveries.size(), c.rows) << c.packets << " / " << size;
            EXPECT_EQ(testkernel::LiveBlocks(), 0);
            EXPECT_EQ(testkernel::OpenHandles(), 0);
        }
    }
}

// A complete file loads whatever its last reads return: here the row data ends the file
// exactly on a buffer boundary, so the refill after the last byte gets nothing.
TEST(Loader, CompleteFileEndingOnBufferBoundary) {
    wpgtest::WpgBuilder file;
    file.Start(4, 2).Bitmap(4, 2, 8, 0, 0, Hex("84 01 84 02"));
    for (uint32_t size : {1u, 2u, 4u}) {
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = size;
        LoadOutcome out = LoadFile(file.bytes, setup);
        EXPECT_EQ(out.result, 1) << size;
        EXPECT_EQ(DeliveredRows(out), (std::vector<std::string>{"01 01 01 01", "02 02 02 02"}));
        const testkernel::Call* last_read = nullptr;
        for (const testkernel::Call& call : testkernel::Log())
            if (call.op == testkernel::Op::Read) last_read = &call;
        ASSERT_NE(last_read, nullptr);
        EXPECT_EQ(last_read->result, 0) << size;
    }
}

TEST(Loader, PlacedBitmapLoadsLikeBitmap) {
    const Bytes packets = Hex("03 01 02 03 00 00 83 09");
    ResetAll();
    LoadOutcome plain = LoadFile(BitmapFile(3, 3, 8, packets, {{1, 2, 3}}));
    ResetAll();
    WpgBuilder placed;
    placed.Start(3, 3).ColorMap(0, {{1, 2, 3}}).PlacedBitmap(3, 3, 8, 300, 200, packets).End();
    LoadOutcome other = LoadFile(placed.bytes);
    EXPECT_EQ(plain.result, 1);
    EXPECT_EQ(other.result, 1);
    EXPECT_EQ(DeliveredRows(plain), DeliveredRows(other));
    EXPECT_EQ(DeliveredRows(plain), (std::vector<std::string>{"01 02 03", "01 02 03", "09 09 09"}));
    EXPECT_EQ(ToHex(plain.palette), ToHex(other.palette));
    EXPECT_EQ(other.target.XResolution, 300);
    EXPECT_EQ(other.target.YResolution, 200);
}

// The loader never looks at the bitmap record's length nor past the last row's packets.
TEST(Loader, BitmapLengthAndTrailingBytesIgnored) {
    WpgBuilder file;
    file.Start(2, 1).Raw(Hex("0B 03  02 00 01 00 08 00 00 00 00 00  82 44  FF FF FF"));
    ResetAll();
    LoadOutcome out = LoadFile(file.bytes);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(DeliveredRows(out), std::vector<std::string>{"44 44"});
}

}  // namespace
