// Saves of 2 GB into the test kernel's count-only file: a file never grows past the offsets a
// signed 32-bit position reaches, and a speed figure for large images. The HugeFile suite
// takes a few seconds optimised and far longer under sanitizers (skip it there with
// ctest -E HugeFile or --gtest_filter=-HugeFile*).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <random>

#include "wpgfilter/result_codes.h"
#include "tests/support/reference_encoder.h"
#include "tests/wpg1/save/writer_test_util.h"

namespace {

using namespace writertest;

// These saves go through a row source of their own, not SaveImage: the fault-sweep pass
// would only run them again unchanged.
#define SKIP_IN_FAULT_SWEEP()                                          \
    do {                                                               \
        if (getenv("WPG_FAULT_SWEEP") != nullptr)                      \
            GTEST_SKIP() << "no SaveImage scenario here to sweep";     \
    } while (0)

constexpr int32_t kWidth = 65535;
constexpr uint64_t kHead = 816;  // depth 8: header, start record, 256 colors, bitmap head
constexpr uint64_t kLimit = 0x7FFFFFFFull;

// A row of 65535 bytes: `literals` bytes without two equal neighbours, then one run value.
Bytes LiteralsThenRun(size_t literals) {
    Bytes row(kWidth);
    for (size_t x = 0; x < literals; ++x) row[x] = (uint8_t)x;
    for (size_t x = literals; x < (size_t)kWidth; ++x) row[x] = (uint8_t)literals;
    return row;
}

// Packet bytes of LiteralsThenRun(literals).
uint64_t PacketsOf(size_t literals) {
    const uint64_t run = (uint64_t)kWidth - literals;
    return literals + (literals + 124) / 125 + 2 * ((run + 125) / 126);
}

struct HugeSave {
    int32_t result = 0;
    uint64_t file_size = 0;
    std::string trail;  // the calls from the moment the file came within 256 kB of the limit
    int fetches = 0;
};

// Saves `height` rows of 65535 bytes at depth 8: `body` for every row, `last` (if not empty)
// for the final one.
HugeSave SaveHuge(const Bytes& body, const Bytes& last, int32_t height) {
    wpgtest::ResetAll();
    testkernel::MakeCountOnly("out.wpg");
    testkernel::SetLogging(false);
    BitmapDescriptor work{}, source{};
    work.Width = kWidth;
    work.Height = height;
    work.BitsPerPixel = 8;
    source.Height = height;
    source.RowLayout = ROW_LAYOUT_TOP_FIRST;
    static PaletteBlock palette{};
    Bytes row = body;
    CustomSource& custom = Custom();
    custom = CustomSource();
    custom.work = &work;
    custom.row = row.data();
    custom.palette = &palette;
    custom.fill = [&](int32_t index, uint8_t* buffer) {
        if (testkernel::FileSize("out.wpg") + (256u << 10) > kLimit) testkernel::SetLogging(true);
        if (!last.empty() && index == height - 1) memcpy(buffer, last.data(), last.size());
    };
    HugeSave save;
    save.result = SaveCustom(&source, 8);
    testkernel::SetLogging(true);
    save.file_size = testkernel::FileSize("out.wpg");
    save.trail = Trail();
    save.fetches = custom.fetch_calls;
    EXPECT_TRUE(testkernel::File("out.wpg").empty()) << "the count-only mark went at the open";
    EXPECT_EQ(testkernel::LiveBlocks(), 0);
    EXPECT_EQ(testkernel::OpenHandles(), 0);
    EXPECT_EQ(custom.release_calls, 1);
    return save;
}

// Rows of 66060 packet bytes and one last row that makes the packets end at `packets_end`.
HugeSave SaveEndingAt(uint64_t packets_end) {
    const Bytes body = LiteralsThenRun(kWidth);
    EXPECT_EQ(wpgtest::ReferenceEncodeRow(body, false).size(), PacketsOf(kWidth));
    const uint64_t rows = (packets_end - kHead) / PacketsOf(kWidth);
    const uint64_t rest = packets_end - kHead - rows * PacketsOf(kWidth);
    size_t literals = 0;
    while (literals < (size_t)kWidth && PacketsOf(literals) != rest) ++literals;
    EXPECT_EQ(PacketsOf(literals), rest) << "no last row gives " << rest << " packet bytes";
    const Bytes last = LiteralsThenRun(literals);
    EXPECT_EQ(wpgtest::ReferenceEncodeRow(last, false).size(), rest);
    return SaveHuge(body, last, (int32_t)rows + 1);
}

TEST(HugeFile, NoiseImageStopsBeforeTheLimit) {
    SKIP_IN_FAULT_SWEEP();
    std::mt19937 random(5);
    Bytes noise(kWidth);
    for (uint8_t& byte : noise) byte = (uint8_t)random();
    const HugeSave save = SaveHuge(noise, {}, 40000);
    EXPECT_EQ(save.result, RESULT_WRITE_FAILED);
    // The last full load that ends within the limit; the next is never written, nor the end.
    EXPECT_EQ(save.file_size, kLimit + 1 - 32768);
    EXPECT_LT(save.fetches, 40000);
    const std::string tail = save.trail.substr(save.trail.rfind("Write"));
    EXPECT_EQ(tail.substr(0, 12), "Write(32768)");
    const std::string end = ") Free Release Close";
    EXPECT_EQ(tail.substr(tail.size() - end.size()), end);
    EXPECT_EQ(save.trail.find("Seek"), std::string::npos);
}

TEST(HugeFile, PacketsEndingAtTheLimitLeaveRoomForTheEndRecord) {
    SKIP_IN_FAULT_SWEEP();
    const HugeSave save = SaveEndingAt(kLimit - 2);
    EXPECT_EQ(save.result, RESULT_SUCCESS);
    EXPECT_EQ(save.file_size, kLimit);
    const std::string end = "Write(32765) Seek(0,1=2147483645) Write(2) Seek(802,0=802) Write(4) "
                            "Free Release Close";
    ASSERT_GE(save.trail.size(), end.size());
    EXPECT_EQ(save.trail.substr(save.trail.size() - end.size()), end);
}

TEST(HugeFile, FinalFlushPastTheLimitWritesNothingMore) {
    SKIP_IN_FAULT_SWEEP();
    const HugeSave save = SaveEndingAt(kLimit - 1);
    EXPECT_EQ(save.result, RESULT_WRITE_FAILED);
    EXPECT_EQ(save.file_size, kLimit + 1 - 32768);
    const std::string end = ") Free Release Close";
    EXPECT_EQ(save.trail.substr(save.trail.size() - end.size()), end);
    EXPECT_EQ(save.trail.find("Seek"), std::string::npos);
    EXPECT_EQ(save.trail.find("Write(32766"), std::string::npos);
}

// MB/s of row bytes for a large 8-bit image; printed, never asserted.
TEST(HugeFile, SaveSpeed) {
    SKIP_IN_FAULT_SWEEP();
    constexpr int32_t width = 4096, height = 4096, distinct = 64;
    std::mt19937 random(11);
    for (const bool runs : {false, true}) {
        std::vector<Bytes> rows;
        for (int r = 0; r < distinct; ++r) {
            Bytes row(width);
            for (size_t x = 0; x < row.size();) {
                const uint8_t value = (uint8_t)random();
                size_t span = runs ? 1 + random() % 300 : 1;
                while (span-- > 0 && x < row.size()) row[x++] = value;
            }
            rows.push_back(row);
        }
        double best = 1e30;
        for (int attempt = 0; attempt < 3; ++attempt) {
            wpgtest::ResetAll();
            testkernel::MakeCountOnly("out.wpg");
            testkernel::SetLogging(false);
            BitmapDescriptor work{}, source{};
            work.Width = width;
            work.Height = height;
            work.BitsPerPixel = 8;
            source.Height = height;
            static PaletteBlock palette{};
            Bytes buffer(width);
            CustomSource& custom = Custom();
            custom = CustomSource();
            custom.work = &work;
            custom.row = buffer.data();
            custom.palette = &palette;
            custom.fill = [&](int32_t index, uint8_t* row) {
                memcpy(row, rows[(size_t)index % distinct].data(), (size_t)width);
            };
            const auto begin = std::chrono::steady_clock::now();
            EXPECT_EQ(SaveCustom(&source, 8), 1);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            testkernel::SetLogging(true);
            best = std::min(best, seconds);
        }
        const double megabytes = (double)width * height / 1e6;
        printf("[ speed    ] %s 4096 x 4096 depth 8: %.0f MB/s of row bytes (best of 3, %.1f ms)\n",
               runs ? "run-heavy" : "noise", megabytes / best, best * 1e3);
    }
}

}  // namespace
