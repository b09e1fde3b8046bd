// fltInfo over a file the host opened: what it writes into the FileInfoRecord (and nothing
// else), where it leaves the file, and that the host's file stays open on every exit.
#include <gtest/gtest.h>
#include <string.h>

#include "wpgfilter/exports.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/wpg1/load/reader_test_util.h"

using namespace wpgtest;
using namespace readertest;

namespace {

const uint8_t kSentinel = 0xC3;

// The 56-byte 1-bit file: 8 x 1, black and white, one white row, 300 x 200.
const Bytes kSmallFile = Hex(
    "FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00"
    "0F 06 01 00 08 00 01 00  0E 0A 00 00 02 00 00 00 00 FF FF FF"
    "0B FF 00 80 0C 00 08 00 01 00 01 00 2C 01 C8 00  01 FF  10 00");

struct InfoOutcome {
    int32_t result = 0;
    FileInfoRecord record;
    int64_t position = -1;  // the host file's position afterwards; -1 when it was closed
    bool request_unchanged = false;
    bool record_untouched = false;
};

// Queries file through a host-opened handle; k > 0 fails the k-th call of fltInfo.
InfoOutcome Query(const Bytes& file, int fail_call_number = 0) {
    ResetAll();
    testkernel::PutFile("host.wpg", file);
    const int32_t handle = testkernel::OpenForHost("host.wpg");
    InfoOutcome out;
    memset(&out.record, kSentinel, sizeof out.record);
    InfoRequest request;
    memset(&request, 0x3C, sizeof request);
    request.FileHandle = handle;
    request.FileInfo = &out.record;
    InfoRequest before;
    memcpy(&before, &request, sizeof request);
    testkernel::FailCallNumber(fail_call_number);
    out.result = fltInfo(&request);
    out.request_unchanged = memcmp(&before, &request, sizeof request) == 0;
    FileInfoRecord blank;
    memset(&blank, kSentinel, sizeof blank);
    out.record_untouched = memcmp(&blank, &out.record, sizeof blank) == 0;
    out.position = testkernel::PositionOf(handle);
    return out;
}

std::string NameOf(const FileInfoRecord& record) {
    std::string name;
    for (uint16_t unit : record.CompressionName) name += unit < 128 ? (char)unit : '?';
    return name;
}

// Offsets of the bytes outside the fields that fltInfo writes that no longer hold the sentinel.
std::vector<size_t> ForeignWrites(const FileInfoRecord& record) {
    const struct {
        size_t offset, size;
    } written[] = {{0x04, 4}, {0x28, 12}, {0x38, 4 + 22}, {0x74, 8}};
    std::vector<size_t> foreign;
    const uint8_t* bytes = (const uint8_t*)&record;
    for (size_t i = 0; i < sizeof record; ++i) {
        bool listed = false;
        for (const auto& field : written) listed = listed || (i >= field.offset && i < field.offset + field.size);
        if (!listed && bytes[i] != kSentinel) foreign.push_back(i);
    }
    return foreign;
}

bool ModuleHeldNothing() {
    for (const testkernel::Call& call : testkernel::Log()) {
        if (call.op == testkernel::Op::Close || call.op == testkernel::Op::Open ||
            call.op == testkernel::Op::Alloc || call.op == testkernel::Op::Write)
            return false;
    }
    return testkernel::LiveBlocks() == 0 && testkernel::OpenHandles() == 0;
}

TEST(Info, SmallFile) {
    InfoOutcome out = Query(kSmallFile);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.record.FormatCode, 54);
    EXPECT_EQ(out.record.Width, 8);
    EXPECT_EQ(out.record.Height, 1);
    EXPECT_EQ(out.record.BitsPerPixel, 1);
    EXPECT_EQ(out.record.ImageSize, 4u);
    EXPECT_EQ(out.record.XResolution, 300);
    EXPECT_EQ(out.record.YResolution, 200);
    EXPECT_EQ(NameOf(out.record), std::string("Run Length") + '\0');
    EXPECT_EQ(ToHex(Bytes((const uint8_t*)out.record.CompressionName, (const uint8_t*)out.record.CompressionName + 22)),
              "52 00 75 00 6E 00 20 00 4C 00 65 00 6E 00 67 00 74 00 68 00 00 00");
    EXPECT_EQ(out.position, 52);
    EXPECT_TRUE(out.request_unchanged);
    EXPECT_TRUE(ForeignWrites(out.record).empty());
    EXPECT_TRUE(ModuleHeldNothing());
    // The first call rewinds the host's file, wherever it stood.
    ASSERT_FALSE(testkernel::Log().empty());
    EXPECT_EQ(testkernel::Describe(testkernel::Log()[0]), "KernelSeek(3, 0, 0) = 0");
}

TEST(Info, RewindsAHandleLeftElsewhere) {
    ResetAll();
    testkernel::PutFile("host.wpg", kSmallFile);
    const int32_t handle = testkernel::OpenForHost("host.wpg");
    FileInfoRecord record{};
    InfoRequest request{};
    request.FileHandle = handle;
    request.FileInfo = &record;
    EXPECT_EQ(fltInfo(&request), 1);
    EXPECT_EQ(fltInfo(&request), 1);  // the first query left it at 52
    EXPECT_EQ(record.Width, 8);
    EXPECT_EQ(testkernel::PositionOf(handle), 52);
}

// ImageSize: rows padded to 4 bytes, in unsigned 32-bit arithmetic; any depth is reported.
TEST(Info, ImageSize) {
    const struct {
        uint16_t depth, width, height;
        uint32_t size;
    } cases[] = {
        {1, 8, 1, 4}, {4, 3, 2, 8}, {4, 33, 10, 200}, {8, 5, 1, 8}, {24, 3, 1, 12}, {2, 17, 3, 24},
        {0, 5, 5, 0}, {8, 0, 9, 0}, {8, 9, 0, 0}, {32, 65535, 65535, 4294443012u},
        {65535, 65535, 65535, 2684633084u},
    };
    for (const auto& c : cases) {
        InfoOutcome out = Query(BitmapFile(c.width, c.height, c.depth, {}));
        ASSERT_EQ(out.result, 1);
        EXPECT_EQ(out.record.ImageSize, c.size) << c.depth << " " << c.width << " " << c.height;
        EXPECT_EQ(out.record.BitsPerPixel, c.depth);
        EXPECT_EQ(out.record.Width, c.width);
        EXPECT_EQ(out.record.Height, c.height);
    }
}

// Files fltInfo accepts, and the offset of the first row-data byte it leaves the file on.
TEST(Info, AcceptedLayouts) {
    const Bytes fields = Hex("02 00 03 00 08 00 10 00 20 00");
    auto with_header = [](const char* header_hex, const Bytes& records) {
        return Concat({Hex(header_hex), records});
    };
    const char* const saver_header = "FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00";
    const struct {
        const char* name;
        Bytes file;
        int64_t position;
    } cases[] = {
        {"FirstRecordOffset0", with_header("FF 57 50 43 00 00 00 00 01 16 01 00 00 00 00 00",
                                           Concat({Hex("0B 0A"), fields})), 28},
        {"FirstRecordOffset100", with_header("FF 57 50 43 64 00 00 00 01 16 01 00 00 00 00 00",
                                             Concat({Hex("0B 0A"), fields})), 28},
        {"IgnoredHeaderBytes", with_header("FF 57 50 43 FF FF FF FF FF FF 01 FF FF FF FF FF",
                                           Concat({Hex("0B 0A"), fields})), 28},
        {"ShortLengthFE", with_header(saver_header, Concat({Hex("01 FE"), Repeat(0, 254), Hex("0B 0A"), fields})),
         16 + 256 + 12},
        {"MediumEmpty", with_header(saver_header, Concat({Hex("01 FF 00 00  0B 0A"), fields})), 16 + 4 + 12},
        {"LongEmpty", with_header(saver_header, Concat({Hex("01 FF 00 80 00 00  0B 0A"), fields})), 16 + 6 + 12},
        {"Long70000", with_header(saver_header, Concat({Hex("01 FF 01 80 70 11"), Repeat(0xEE, 70000),
                                                        Hex("0B 0A"), fields})), 16 + 6 + 70000 + 12},
        {"BitmapMediumLength", with_header(saver_header, Concat({Hex("0B FF 0A 00"), fields})), 30},
        {"BitmapWrongLength", with_header(saver_header, Concat({Hex("0B 00"), fields})), 28},
        {"UnknownTypes", with_header(saver_header, Concat({Hex("01 02 AA BB  0C 00  11 01 10  FF 01 0B  0B 0A"), fields})),
         16 + 4 + 2 + 3 + 3 + 12},
        // Passed over by its length: a count larger than the record is not read without colors.
        {"ColorMapPassedOver", with_header(saver_header, Concat({Hex("0E 04 00 00 FF 00  0B 0A"), fields})), 34},
        {"PlacedBitmap", with_header(saver_header, Concat({Hex("14 14"), Repeat(0x10, 10), fields})), 16 + 2 + 20},
    };
    for (const auto& c : cases) {
        InfoOutcome out = Query(c.file);
        EXPECT_EQ(out.result, 1) << c.name;
        EXPECT_EQ(out.position, c.position) << c.name;
        EXPECT_EQ(out.record.Width, 2) << c.name;
        EXPECT_EQ(out.record.Height, 3) << c.name;
        EXPECT_EQ(out.record.XResolution, 16) << c.name;
        EXPECT_EQ(out.record.YResolution, 32) << c.name;
        EXPECT_TRUE(ModuleHeldNothing()) << c.name;
    }
}

// Every way the scan fails: -9, the record untouched, the host's file still open.
TEST(Info, Refused) {
    const Bytes header = Bytes(kWpgHeader, kWpgHeader + 16);
    const Bytes fields = Hex("02 00 03 00 08 00 10 00 20 00");
    auto after_header = [&](const Bytes& records) { return Concat({header, records}); };
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"Empty", {}},
        {"FifteenBytes", Bytes(header.begin(), header.end() - 1)},
        {"HeaderOnly", header},
        {"Signature0", Concat({Hex("FE 57 50 43"), Bytes(header.begin() + 4, header.end()), Hex("0B 0A"), fields})},
        {"Signature3", Concat({Hex("FF 57 50 42"), Bytes(header.begin() + 4, header.end()), Hex("0B 0A"), fields})},
        {"Version2", Concat({Hex("FF 57 50 43 10 00 00 00 01 16 02 00 00 00 00 00 0B 0A"), fields})},
        {"Version0", Concat({Hex("FF 57 50 43 10 00 00 00 01 16 00 00 00 00 00 00 0B 0A"), fields})},
        {"EndRecordOnly", after_header(Hex("10 00"))},
        {"EndBeforeBitmap", after_header(Concat({Hex("0F 06 01 00 02 00 03 00  10 00  0B 0A"), fields}))},
        {"StartOnly", after_header(Hex("0F 06 01 00 02 00 03 00"))},
        {"LengthPastEnd", after_header(Concat({Hex("01 40"), fields}))},
        {"ShortLengthField", after_header(Hex("01"))},
        {"ShortMediumLength", after_header(Hex("01 FF 00"))},
        {"ShortLongLength", after_header(Hex("01 FF 00 80 00"))},
        {"BitmapFieldsShort", after_header(Bytes{0x0B, 0x0A, 2, 0, 3, 0, 8, 0, 0x10, 0, 0x20})},
        {"BitmapLengthShort", after_header(Hex("0B FF 0A"))},
        {"PlacedFieldsShort", after_header(Concat({Hex("14 14"), Repeat(0, 10), Hex("02 00 03 00")}))},
        // The next record would start past what a signed seek offset reaches.
        {"OffsetPastSignedRange", after_header(Concat({Hex("01 FF FF FF FF FF 0B 0A"), fields}))},
    };
    for (const auto& c : cases) {
        InfoOutcome out = Query(c.file);
        EXPECT_EQ(out.result, -9) << c.name;
        EXPECT_TRUE(out.record_untouched) << c.name;
        EXPECT_TRUE(out.request_unchanged) << c.name;
        EXPECT_NE(out.position, -1) << c.name;
        EXPECT_TRUE(ModuleHeldNothing()) << c.name;
        for (const testkernel::Call& call : testkernel::Log()) {
            if (call.op == testkernel::Op::Seek) {
                EXPECT_GE(call.b, 0) << c.name;
            }
        }
    }
}

// A record walk reaching exactly 2^31 - 1 is still sought; the read there comes back short.
TEST(Info, OffsetAtSignedLimit) {
    // Length field at 17, 5 bytes: the next record begins at 22 + length.
    const uint32_t length = 0x7FFFFFFFu - 22;
    uint8_t field[4];
    WpgPutLongLength(field, length);
    InfoOutcome out = Query(Concat({Bytes(kWpgHeader, kWpgHeader + 16), Hex("01 FF"), Bytes(field, field + 4)}));
    EXPECT_EQ(out.result, -9);
    EXPECT_EQ(out.position, 0x7FFFFFFF);
}

// A long chain of records the filter does not use: each is passed over by its length, every
// seek goes further into the file, and the bitmap after them is found.
TEST(Info, WalkMovesForward) {
    WpgBuilder file;
    for (int i = 0; i < 500; ++i) file.Record((uint8_t)(i % 2 ? 0x01 : 0x1F), Repeat(0, (size_t)(i % 3)), 1 + 2 * (i % 3));
    file.Bitmap(2, 3, 8, 16, 32, {});
    InfoOutcome out = Query(file.bytes);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.record.Width, 2);
    int64_t last = 0;
    int walks = 0;
    for (const testkernel::Call& call : testkernel::Log()) {
        if (call.op == testkernel::Op::Seek && call.c == 0 && call.b != 0) {
            EXPECT_GT(call.b, last);
            last = call.b;
            ++walks;
        }
    }
    EXPECT_EQ(walks, 500);
}

// A handle the kernel does not know reads nothing: -9, the record untouched.
TEST(Info, UnknownHandle) {
    ResetAll();
    FileInfoRecord record;
    memset(&record, kSentinel, sizeof record);
    InfoRequest request{};
    request.FileHandle = 77;
    request.FileInfo = &record;
    EXPECT_EQ(fltInfo(&request), -9);
    FileInfoRecord blank;
    memset(&blank, kSentinel, sizeof blank);
    EXPECT_EQ(memcmp(&blank, &record, sizeof record), 0);
}

// A kernel that cannot say where the file stands ends the walk.
TEST(Info, NegativePositionFails) {
    ResetAll();
    testkernel::PutFile("host.wpg", kSmallFile);
    const int32_t handle = testkernel::OpenForHost("host.wpg");
    FileInfoRecord record;
    memset(&record, kSentinel, sizeof record);
    InfoRequest request{};
    request.FileHandle = handle;
    request.FileInfo = &record;
    testkernel::FailNth(testkernel::Op::Seek, 2);  // the first position query of the walk
    EXPECT_EQ(fltInfo(&request), -9);
    const std::vector<testkernel::Call>& log = testkernel::Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(testkernel::Describe(log.back()), "KernelSeek(3, 0, 1) = -1");
    FileInfoRecord blank;
    memset(&blank, kSentinel, sizeof blank);
    EXPECT_EQ(memcmp(&blank, &record, sizeof record), 0);
}

// Each call of fltInfo failing in turn: 1 or -9, the record written in its fields or not at all,
// the host's file open and never closed by the module.
TEST(Info, FaultSweep) {
    Image eight;
    eight.width = 5;
    eight.height = 2;
    eight.depth = 8;
    eight.color_count = 256;
    eight.rows = {Ascending(0, 5), Ascending(9, 5)};
    ResetAll();
    ASSERT_EQ(SaveImage(eight), 1);
    const Bytes eight_file = SavedFile();
    WpgBuilder placed;
    placed.Start(3, 3).Record(0x05, Repeat(1, 300)).ColorMap(0, {{1, 2, 3}}).PlacedBitmap(3, 3, 4, 7, 8, {}).End();
    for (const Bytes& file : {kSmallFile, eight_file, placed.bytes}) {
        const InfoOutcome clean = Query(file);
        ASSERT_EQ(clean.result, 1);
        const int calls = testkernel::CallsMade();
        ASSERT_GT(calls, 3);
        for (int k = 1; k <= calls + 1; ++k) {
            InfoOutcome out = Query(file, k);
            EXPECT_TRUE(out.result == 1 || out.result == -9) << k << " " << out.result;
            if (out.result == 1) {
                // A failed seek can make the walk find other records: only the fields are written.
                EXPECT_EQ(out.record.FormatCode, 54) << k;
                EXPECT_TRUE(ForeignWrites(out.record).empty()) << k;
            } else {
                EXPECT_TRUE(out.record_untouched) << k;
            }
            EXPECT_TRUE(out.request_unchanged) << k;
            EXPECT_NE(out.position, -1) << k;
            EXPECT_TRUE(ModuleHeldNothing()) << k;
        }
    }
}

}  // namespace
