// fltSave: whole files byte for byte, the head for every depth and color count, the calls of
// a save in order, and every exit with its result, its releases and what the file holds.
#include <gtest/gtest.h>

#include "wpgfilter/result_codes.h"
#include "tests/support/reference_encoder.h"
#include "tests/wpg1/save/writer_test_util.h"

namespace {

using namespace writertest;
using wpgtest::Ascending;
using wpgtest::Concat;
using wpgtest::Hex;
using wpgtest::Host;
using wpgtest::Image;
using wpgtest::Repeat;
using wpgtest::ResetAll;
using wpgtest::SavedFile;
using wpgtest::SaveImage;
using wpgtest::ToHex;

// A palette of 256 distinct colors.
std::vector<std::array<uint8_t, 3>> Rainbow() {
    std::vector<std::array<uint8_t, 3>> colors;
    for (int i = 0; i < 256; ++i) colors.push_back({(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 3)});
    return colors;
}

Bytes ColorBytes(const std::vector<std::array<uint8_t, 3>>& colors, size_t count) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), colors[i].begin(), colors[i].end());
    return bytes;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    if (from >= bytes.size()) return {};
    return Bytes(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + count));
}

// Every save leaves nothing held, whatever its result.
void ExpectAllReleased() {
    EXPECT_EQ(testkernel::LiveBlocks(), 0);
    EXPECT_EQ(testkernel::OpenHandles(), 0);
    EXPECT_EQ(Host().prepare_calls, Host().release_calls);
}

TEST(SaverFiles, BlackWhiteImageIs56Bytes) {
    ResetAll();
    ASSERT_EQ(SaveImage(BlackWhite8x1()), 1);
    EXPECT_EQ(ToHex(SavedFile()), ToHex(kFile56));
    EXPECT_EQ(Trail(), "Prepare Open Alloc Fetch(0) Write(54) Seek(0,1=54) Write(2) Seek(38,0=38) "
                       "Write(4) Free Release Close");
    ExpectAllReleased();
}

TEST(SaverFiles, WhiteEntryZeroComplementsTheRows) {
    ResetAll();
    ASSERT_EQ(SaveImage(WhiteBlack16x2()), 1);
    EXPECT_EQ(ToHex(SavedFile()), ToHex(kFile59));
    EXPECT_EQ(Trail(), "Prepare Open Alloc Fetch(1) Fetch(0) Write(57) Seek(0,1=57) Write(2) "
                       "Seek(38,0=38) Write(4) Free Release Close");
    // The arguments the kernel got: the open mode, the one buffer, and that buffer back.
    const auto& log = testkernel::Log();
    ASSERT_EQ(log.size(), 13u);
    EXPECT_EQ(log[0].a, 1);  // PrepareRows: the file depth
    EXPECT_EQ(log[1].name, "out.wpg");
    EXPECT_EQ(log[1].a, 0x102);
    EXPECT_EQ(log[1].b, 0x80);
    EXPECT_EQ(log[2].a, 32768);
    EXPECT_EQ(log[10].a, log[2].c);
    ExpectAllReleased();

    // With entry 0 black the same rows go in unchanged.
    ResetAll();
    Image black_first = WhiteBlack16x2();
    black_first.palette = {{0, 0, 0}, {255, 255, 255}};
    ASSERT_EQ(SaveImage(black_first), 1);
    const Bytes file = SavedFile();
    EXPECT_EQ(ToHex(Slice(file, 30, 6)), "00 00 00 FF FF FF");
    EXPECT_EQ(ToHex(Slice(file, 52, 7)), "82 0F 02 FF 00 10 00");
}

TEST(SaverFiles, InvertFlagFollowsTheRedOfEntryZeroAtDepthOneOnly) {
    struct Case {
        int32_t depth;
        std::array<uint8_t, 3> entry0;
        bool complemented;
    } cases[] = {
        {1, {1, 0, 0}, true},    {1, {0, 255, 255}, false}, {1, {255, 255, 255}, true},
        {4, {255, 255, 255}, false}, {8, {255, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " red " << (int)c.entry0[0]);
        ResetAll();
        Image image;
        image.width = c.depth == 1 ? 24 : c.depth == 4 ? 6 : 3;
        image.height = 1;
        image.depth = c.depth;
        image.color_count = 2;
        image.palette = {c.entry0, {9, 9, 9}};
        image.rows = {Hex("12 34 56")};
        ASSERT_EQ(SaveImage(image), 1);
        const Bytes file = SavedFile();
        const Bytes packets = Slice(file, file.size() - 6, 4);
        EXPECT_EQ(ToHex(packets), c.complemented ? "03 ED CB A9" : "03 12 34 56");
    }
}

TEST(SaverFiles, EmptyHeight) {
    ResetAll();
    Image image;
    image.width = 5;
    image.depth = 8;
    image.palette = Rainbow();
    ASSERT_EQ(SaveImage(image), 1);
    Bytes file = SavedFile();
    ASSERT_EQ(file.size(), 818u);
    EXPECT_EQ(ToHex(Slice(file, 800, 18)), "0B FF 00 80 0A 00 05 00 00 00 08 00 00 00 00 00 10 00");
    EXPECT_EQ(Host().fetch_calls, 0);

    ResetAll();
    image = BlackWhite8x1();
    image.height = 0;
    image.rows.clear();
    ASSERT_EQ(SaveImage(image), 1);
    EXPECT_EQ(ToHex(SavedFile()),
              ToHex(Concat({HeadAndStart(8, 0), Hex("0E 0A 00 00 02 00 00 00 00 FF FF FF"
                                                    "0B FF 00 80 0A 00 08 00 00 00 01 00 2C 01 C8 00 10 00")})));
    EXPECT_EQ(Host().fetch_calls, 0);
}

// A source Height below 0 fetches no row, top first or bottom first; the work descriptor
// says 0 rows, as a host that handed out a negative Height would have to.
TEST(SaverFiles, NegativeSourceHeightFetchesNoRow) {
    for (int32_t layout : {ROW_LAYOUT_TOP_FIRST, ROW_LAYOUT_BOTTOM_FIRST}) {
        SCOPED_TRACE(layout);
        ResetAll();
        Image image = BlackWhite8x1();
        image.height = -3;
        image.row_layout = layout;
        Host().adjust_work = [](BitmapDescriptor* work, PaletteBlock*) { work->Height = 0; };
        ASSERT_EQ(SaveImage(image), 1);
        EXPECT_EQ(Host().fetch_calls, 0);
        EXPECT_EQ(SavedFile().size(), 54u);
        ExpectAllReleased();
    }
}

// The color map for every depth and ColorCount: its first bytes and where the bitmap lies.
TEST(SaverFiles, ColorMapForEachDepthAndCount) {
    struct Case {
        int32_t depth, color_count;
        const char* map_head;  // type, length field, first index, count
        size_t entries;        // colors written
        size_t bitmap_at;
    } cases[] = {
        {1, 2, "0E 0A 00 00 02 00", 2, 36},
        {1, 0, "0E 04 00 00 00 00", 0, 30},
        {4, 0, "0E 04 00 00 00 00", 0, 30},
        {4, 16, "0E 34 00 00 10 00", 16, 78},
        {4, 83, "0E FD 00 00 53 00", 83, 279},
        // More than the short length holds: the medium form.
        {4, 84, "0E FF 00 01 00 00 54 00", 84, 284},
        {1, 200, "0E FF 5C 02 00 00 C8 00", 200, 632},
        // Never past entry 255; a negative count counts as 0.
        {4, 300, "0E FF 04 03 00 00 00 01", 256, 800},
        {4, -5, "0E 04 00 00 00 00", 0, 30},
        // Depth 8 always carries 256 colors.
        {8, 0, "0E FF 04 03 00 00 00 01", 256, 800},
        {8, 2, "0E FF 04 03 00 00 00 01", 256, 800},
        {8, 1000, "0E FF 04 03 00 00 00 01", 256, 800},
    };
    const auto colors = Rainbow();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", ColorCount " << c.color_count);
        ResetAll();
        Image image;
        image.width = 2;
        image.height = 1;
        image.depth = c.depth;
        image.color_count = c.color_count;
        image.palette = colors;
        image.rows = {Hex("00 00")};
        ASSERT_EQ(SaveImage(image), 1);
        const Bytes file = SavedFile();
        const Bytes head = Hex(c.map_head);
        EXPECT_EQ(ToHex(Slice(file, 24, head.size())), ToHex(head));
        EXPECT_EQ(Slice(file, 24 + head.size(), 3 * c.entries), ColorBytes(colors, c.entries));
        EXPECT_EQ(ToHex(Slice(file, c.bitmap_at, 2)), "0B FF");
        EXPECT_EQ(file.size(), c.bitmap_at + 16 + 2 + 2);  // one packet of 2 bytes, end record
        // The file reads back with that palette.
        if (c.depth != 1) {
            Bytes copy = file;
            ResetAll();
            wpgtest::LoadOutcome loaded = wpgtest::LoadFile(copy);
            EXPECT_EQ(loaded.result, 1);
            EXPECT_EQ(loaded.target.ColorCount, (int32_t)c.entries);
        }
    }
}

TEST(SaverFiles, HeadFieldsComeFromTheWorkDescriptor) {
    ResetAll();
    Image image = BlackWhite8x1();
    image.height = 0;  // no row: the host's row buffer is not as wide as the work descriptor
    image.rows.clear();
    Host().adjust_work = [](BitmapDescriptor* work, PaletteBlock*) {
        work->Width = 65535;
        work->Height = 65535;
        work->XResolution = 0x12345678;
        work->YResolution = -1;
    };
    ASSERT_EQ(SaveImage(image), 1);
    const Bytes file = SavedFile();
    EXPECT_EQ(ToHex(Slice(file, 16, 8)), "0F 06 01 00 FF FF FF FF");
    EXPECT_EQ(ToHex(Slice(file, 42, 10)), "FF FF FF FF 01 00 78 56 FF FF");
    EXPECT_EQ(file.size(), 54u);
}

// Sizes the 16-bit fields cannot state, or rows at a depth other than the one asked for:
// refused after PrepareRows, released at once, no file.
TEST(SaverFiles, WorkDescriptorTheFileCannotState) {
    struct Case {
        int32_t width, height, depth;
        int32_t result;
    } cases[] = {
        {65536, 1, 1, RESULT_WRITE_FAILED}, {8, 65536, 1, RESULT_WRITE_FAILED},
        {-1, 1, 1, RESULT_WRITE_FAILED},    {8, -1, 1, RESULT_WRITE_FAILED},
        {INT32_MIN, 1, 1, RESULT_WRITE_FAILED},
        {8, 1, 2, RESULT_UNSUPPORTED_DEPTH}, {8, 1, 24, RESULT_UNSUPPORTED_DEPTH},
        {8, 1, 0, RESULT_UNSUPPORTED_DEPTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " depth " << c.depth);
        ResetAll();
        Host().adjust_work = [c](BitmapDescriptor* work, PaletteBlock*) {
            work->Width = c.width;
            work->Height = c.height;
            work->BitsPerPixel = c.depth;
        };
        EXPECT_EQ(SaveImage(BlackWhite8x1()), c.result);
        EXPECT_EQ(Trail(), "Prepare Release");
        EXPECT_FALSE(testkernel::HasFile("out.wpg"));
        ExpectAllReleased();
    }
}

TEST(SaverFiles, Literal2000x17FlushesOneFullLoad) {
    ResetAll();
    const Image image = Literal2000x17();
    ASSERT_EQ(SaveImage(image), 1);
    const Bytes file = SavedFile();
    ASSERT_EQ(file.size(), 35090u);
    EXPECT_EQ(ToHex(Slice(file, 802, 4)), "00 80 EA 85");
    std::vector<int64_t> writes;
    for (const auto& call : testkernel::Log()) {
        if (call.op == Op::Write) writes.push_back(call.b);
    }
    EXPECT_EQ(writes, (std::vector<int64_t>{32768, 2320, 2, 4}));
    // The flush fell inside a literal packet of row 15; the bytes are those of the rows.
    Bytes packets;
    for (const Bytes& row : image.rows) {
        const Bytes encoded = wpgtest::ReferenceEncodeRow(row, false);
        EXPECT_EQ(encoded.size(), 2016u);
        packets.insert(packets.end(), encoded.begin(), encoded.end());
    }
    EXPECT_EQ(Slice(file, 816, packets.size()), packets);
    EXPECT_EQ(ToHex(Slice(file, 35088, 2)), "10 00");
}

// Rows of 82 77 after a 49-byte head (depth 4, one color): the run header of row 16359
// is byte 32767 and its value byte starts the second load. After a 46-byte head (no color)
// row 16360 ends on byte 32767 and the flush comes before the next FetchRow.
TEST(SaverFiles, PacketsAcrossTheFlush) {
    for (int32_t colors : {1, 0}) {
        SCOPED_TRACE(colors);
        ResetAll();
        Image image;
        image.width = 4;
        image.height = 16400;
        image.depth = 4;
        image.color_count = colors;
        image.palette = {{1, 2, 3}};
        image.rows.assign(16400, Hex("77 77"));
        ASSERT_EQ(SaveImage(image), 1);
        const size_t head = colors == 1 ? 49 : 46;
        Bytes expected = Slice(SavedFile(), 0, head);
        for (int i = 0; i < 16400; ++i) expected.push_back(0x82), expected.push_back(0x77);
        expected.push_back(0x10);
        expected.push_back(0x00);
        WpgPutLongLength(&expected[head - 14], 10 + 2 * 16400);
        EXPECT_EQ(SavedFile(), expected);
        // Where the full load went out, between which fetches.
        const auto& log = testkernel::Log();
        for (size_t k = 0; k < log.size(); ++k) {
            if (log[k].op == Op::Write && log[k].b == 32768) {
                ASSERT_GE(k, 1u);
                ASSERT_EQ(log[k - 1].op, Op::FetchRow);
                ASSERT_EQ(log[k + 1].op, Op::FetchRow);
                if (colors == 1) {
                    EXPECT_EQ(log[k - 1].a, 16359);  // flushed mid-packet, inside its row
                } else {
                    EXPECT_EQ(log[k - 1].a, 16360);  // the row that filled it, before the next
                    EXPECT_EQ(log[k + 1].a, 16361);
                }
            }
        }
        EXPECT_EQ(testkernel::Count(Op::Write), 4);
    }
}

TEST(SaverExits, FileDepthRefusedBeforeAnyCall) {
    for (int32_t depth : {0, 2, 3, 16, 24, 32, 0x7FFFFFFF}) {
        SCOPED_TRACE(depth);
        ResetAll();
        EXPECT_EQ(SaveImage(WhiteBlack16x2(), depth), RESULT_UNSUPPORTED_DEPTH);
        EXPECT_EQ(Trail(), "");
        EXPECT_EQ(Host().prepare_calls + Host().fetch_calls + Host().release_calls, 0);
        EXPECT_FALSE(testkernel::HasFile("out.wpg"));
    }
}

// The state copy starts as the request's value, PrepareRows may change it, and the row
// functions see the changed copy; the parameters pass unchanged.
TEST(SaverExits, StateCopyAndParametersReachTheRowFunctions) {
    ResetAll();
    BitmapDescriptor work{}, source{};
    work.Width = 3;
    work.Height = 2;
    work.BitsPerPixel = 8;
    source.Height = 2;
    PaletteBlock palette{};
    uint8_t row[3] = {1, 2, 3};
    CustomSource& custom = Custom();
    custom = CustomSource();
    custom.work = &work;
    custom.row = row;
    custom.palette = &palette;
    custom.new_state = 0x5EED;
    ASSERT_EQ(SaveCustom(&source, 8, 0x1234, 0xA0, 0xB0), 1);
    using Values = std::array<HostValue, 3>;
    EXPECT_EQ(custom.fetch_values, (std::vector<Values>{{0x5EED, 0xA0, 0xB0}, {0x5EED, 0xA0, 0xB0}}));
    EXPECT_EQ(custom.release_state, 0x5EEDu);
}

// Our host repacks pixel indices when the file's depth differs from the bitmap's; an index
// the file's depth cannot hold makes PrepareRows fail, and the save returns its 0.
TEST(SaverHostRows, RowsRepackedToTheFileDepth) {
    struct Case {
        int32_t depth, file_depth;
        const char* row;  // the bitmap's row of 5 pixels
        int32_t result;
        const char* packets;
    } cases[] = {
        {8, 4, "01 02 0F 0F 03", 1, "03 12 FF 30"},
        {8, 1, "01 00 01 01 00", 1, "01 B0"},
        {4, 8, "12 FF 30", 1, "02 01 02 82 0F 01 03"},
        {1, 8, "A8", 1, "05 01 00 01 00 01"},
        {1, 4, "F8", 1, "82 11 01 10"},
        {8, 4, "01 02 10 00 00", 0, nullptr},
        {4, 1, "12 00 00", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " saved at " << c.file_depth);
        ResetAll();
        Image image;
        image.width = 5;
        image.height = 1;
        image.depth = c.depth;
        image.color_count = 2;
        image.palette = {{0, 0, 0}, {255, 255, 255}};
        image.rows = {Hex(c.row)};
        EXPECT_EQ(SaveImage(image, c.file_depth), c.result);
        ExpectAllReleased();
        if (c.result != 1) {
            EXPECT_EQ(Trail(), "Prepare=0 Release");
            continue;
        }
        const Bytes file = SavedFile();
        const Bytes packets = Hex(c.packets);
        EXPECT_EQ(ToHex(Slice(file, file.size() - 2 - packets.size(), packets.size())), ToHex(packets));
        EXPECT_EQ(file[file.size() - packets.size() - 8], c.file_depth);  // the depth field
    }
}

// The exits of a save: result, calls in order, and what the file holds.
TEST(SaverExits, FailureTable) {
    struct Case {
        const char* name;
        Image image;
        std::function<void()> arrange;
        int32_t result;
        std::string trail;
        int64_t file_size;  // -1: no file
        std::function<void(const Bytes& file)> check_file = nullptr;
    };
    const Image small = WhiteBlack16x2();
    const Image large = Literal2000x17();
    const std::string large_rows = [] {
        std::string text;
        for (int y = 0; y < 17; ++y) text += " Fetch(" + std::to_string(y) + ")";
        return text;
    }();
    std::vector<Case> cases = {
        {"PrepareRows 0", small, [] { Host().prepare_result = [] { return 0; }; }, 0,
         "Prepare=0 Release", -1},
        {"PrepareRows -7", small, [] { Host().prepare_result = [] { return -7; }; }, -7,
         "Prepare=-7 Release", -1},
        {"PrepareRows 2 is ready", small, [] { Host().prepare_result = [] { return 2; }; }, 1,
         "Prepare=2 Open Alloc Fetch(1) Fetch(0) Write(57) Seek(0,1=57) Write(2) Seek(38,0=38) "
         "Write(4) Free Release Close", 59},
        {"PrepareRows 5 is ready", small, [] { Host().prepare_result = [] { return 5; }; }, 1,
         "Prepare=5 Open Alloc Fetch(1) Fetch(0) Write(57) Seek(0,1=57) Write(2) Seek(38,0=38) "
         "Write(4) Free Release Close", 59},
        {"open fails", small, [] { testkernel::FailNth(Op::Open, 1); }, RESULT_CREATE_FAILED,
         "Prepare Open=-1 Release", -1},
        {"allocation fails: closed before released", small,
         [] { testkernel::FailNth(Op::Alloc, 1); }, RESULT_NO_MEMORY,
         "Prepare Open Alloc=null Close Release", 0},
        {"FetchRow 0 for the second row", small,
         [] { Host().fetch_result = [](int32_t row) { return row == 0 ? 0 : 1; }; }, 0,
         "Prepare Open Alloc Fetch(1) Fetch(0=0) Free Release Close", 0},
        {"FetchRow 2 for the first row", small, [] { Host().fetch_result = [](int32_t) { return 2; }; },
         2, "Prepare Open Alloc Fetch(1=2) Free Release Close", 0},
        {"FetchRow -1 after a full load", large,
         [] { Host().fetch_result = [](int32_t row) { return row == 16 ? -1 : 1; }; }, -1,
         ("Prepare Open Alloc" + large_rows.substr(0, large_rows.size() - 10) +
          " Write(32768) Fetch(16=-1) Free Release Close"),
         32768, [](const Bytes& file) {
             // The length bytes hold zeros until they are filled in at the end.
             EXPECT_EQ(ToHex(Slice(file, 800, 16)), "0B FF 00 00 00 00 D0 07 11 00 08 00 00 00 00 00");
         }},
        {"short flush while packing", large, [] { testkernel::LimitWrites(32767); },
         RESULT_WRITE_FAILED,
         ("Prepare Open Alloc" + large_rows.substr(0, large_rows.size() - 10) +
          " Write(32768=32767) Free Release Close"),
         32767},
        {"short final flush: end record and length all the same", small,
         [] { testkernel::FailNth(Op::Write, 1); }, RESULT_WRITE_FAILED,
         "Prepare Open Alloc Fetch(1) Fetch(0) Write(57=28) Seek(0,1=28) Write(2) Seek(38,0=38) "
         "Write(4) Free Release Close", 42, [](const Bytes& file) {
             EXPECT_EQ(Slice(file, 0, 28), Slice(kFile59, 0, 28));
             EXPECT_EQ(ToHex(Slice(file, 28, 2)), "10 00");
         }},
        // A step after the final flush that did not do its work: the steps all run, and the
        // file is not reported as saved.
        {"end record written short", small, [] { testkernel::FailNth(Op::Write, 2); },
         RESULT_WRITE_FAILED,
         "Prepare Open Alloc Fetch(1) Fetch(0) Write(57) Seek(0,1=57) Write(2=1) Seek(38,0=38) "
         "Write(4) Free Release Close", 58},
        {"length written short", small, [] { testkernel::FailNth(Op::Write, 3); },
         RESULT_WRITE_FAILED,
         "Prepare Open Alloc Fetch(1) Fetch(0) Write(57) Seek(0,1=57) Write(2) Seek(38,0=38) "
         "Write(4=2) Free Release Close", 59},
        {"seek back to the length fails", small, [] { testkernel::FailNth(Op::Seek, 2); },
         RESULT_WRITE_FAILED,
         "Prepare Open Alloc Fetch(1) Fetch(0) Write(57) Seek(0,1=57) Write(2) Seek(38,0=-1) "
         "Write(4) Free Release Close", 63},
        {"seek for the end fails", small, [] { testkernel::FailNth(Op::Seek, 1); },
         RESULT_WRITE_FAILED,
         "Prepare Open Alloc Fetch(1) Fetch(0) Write(57) Seek(0,1=-1) Write(2) Seek(38,0=38) "
         "Write(4) Free Release Close", 59},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        c.arrange();
        EXPECT_EQ(SaveImage(c.image), c.result);
        EXPECT_EQ(Trail(), c.trail);
        if (c.check_file) c.check_file(SavedFile());
        if (c.file_size < 0) {
            EXPECT_FALSE(testkernel::HasFile("out.wpg"));
        } else {
            EXPECT_EQ((int64_t)testkernel::FileSize("out.wpg"), c.file_size);
        }
        EXPECT_EQ(Host().prepare_calls, 1);
        EXPECT_EQ(Host().release_calls, 1);
        ExpectAllReleased();
    }
}

}  // namespace
