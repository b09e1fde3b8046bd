// What fltSave touches of the host's memory and how it gives back what it holds: every call
// failing in turn, a sentinel-filled request that must stay as it was, and records placed
// against unreadable pages so that a read of a byte the saver has no business with faults.
#include <gtest/gtest.h>

#include <set>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "wpgfilter/result_codes.h"
#include "tests/support/fault_sweep.h"
#include "tests/wpg1/save/writer_test_util.h"

namespace {

using namespace writertest;
using wpgtest::Host;
using wpgtest::Image;
using wpgtest::ResetAll;
using wpgtest::SavedFile;
using wpgtest::SaveImage;

Image Depth4Runs() {
    Image image;
    image.width = 300;
    image.height = 5;
    image.depth = 4;
    image.color_count = 16;
    for (int i = 0; i < 16; ++i) image.palette.push_back({(uint8_t)i, 0, 0});
    for (int y = 0; y < 5; ++y) {
        image.rows.push_back(wpgtest::Concat({wpgtest::Repeat((uint8_t)(0x11 * y), 140),
                                              wpgtest::Ascending(0, 10)}));
    }
    return image;
}

TEST(SaverFaults, EveryCallFailingInTurn) {
    Image empty8;
    empty8.width = 3;
    empty8.depth = 8;
    const std::vector<std::pair<const char*, Image>> saves = {
        {"59-byte file", WhiteBlack16x2()},
        {"empty depth 8", empty8},
        {"depth 4 runs", Depth4Runs()},
        {"two loads", Literal2000x17()},
    };
    const std::set<int32_t> results = {RESULT_SUCCESS, 0 /* a host function's failure */,
                                       RESULT_CREATE_FAILED, RESULT_NO_MEMORY,
                                       RESULT_WRITE_FAILED};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.first);
        Bytes clean;
        int failures = 0;
        const int calls = wpgtest::SweepFaults(
            [&](int k) {
                ResetAll();
                return SaveImage(save.second, -1, k);
            },
            [&](int k, int32_t result) {
                SCOPED_TRACE(testing::Message() << "call " << k << " fails: " << Trail());
                if (k == 0) clean = SavedFile();
                EXPECT_EQ(results.count(result), 1u) << result;
                EXPECT_EQ(testkernel::LiveBlocks(), 0);
                EXPECT_EQ(testkernel::OpenHandles(), 0);
                EXPECT_EQ(Host().prepare_calls, 1);
                EXPECT_EQ(Host().release_calls, 1);
                const auto& log = testkernel::Log();
                ASSERT_FALSE(log.empty());
                EXPECT_EQ(log.front().op, Op::PrepareRows);
                size_t releases_at = 0;
                for (size_t i = 0; i < log.size(); ++i) {
                    if (log[i].op == Op::ReleaseRows) releases_at = i;
                }
                EXPECT_GT(releases_at, 0u);
                if (result == RESULT_SUCCESS) {
                    EXPECT_EQ(SavedFile(), clean);
                } else {
                    ++failures;
                }
            });
        EXPECT_GT(calls, 10);
        EXPECT_GT(failures, 5);
    }
}

// The saver reads the request and never writes into it: every byte of a record filled with
// a sentinel is the same after the save, and the file is the one a zeroed record gives.
TEST(SaverBoundary, RequestRecordIsNeverWritten) {
    for (const Image& image : {WhiteBlack16x2(), Literal2000x17()}) {
        ResetAll();
        ASSERT_EQ(SaveImage(image), 1);
        const Bytes expected = SavedFile();
        for (uint8_t fill : {0xA5, 0xFF}) {
            ResetAll();
            Host().request_fill = fill;
            ASSERT_EQ(SaveImage(image), 1);
            EXPECT_TRUE(Host().request_untouched);
            EXPECT_EQ(SavedFile(), expected);
        }
        // Also on a failing path.
        ResetAll();
        Host().request_fill = 0xA5;
        Host().fetch_result = [](int32_t) { return 3; };
        EXPECT_EQ(SaveImage(image), 3);
        EXPECT_TRUE(Host().request_untouched);
    }
}

#if defined(__linux__)

// One readable page between two unreadable ones, filled with a sentinel.
struct GuardedPage {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    uint8_t* base = nullptr;
    GuardedPage() {
        void* map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = map == MAP_FAILED ? nullptr : (uint8_t*)map;
        if (base == nullptr) return;
        memset(base + page, 0xA5, page);
        mprotect(base, page, PROT_NONE);
        mprotect(base + 2 * page, page, PROT_NONE);
    }
    ~GuardedPage() {
        if (base != nullptr) munmap(base, 3 * page);
    }
    uint8_t* Start() const { return base + page; }
    uint8_t* End() const { return base + 2 * page; }
};

// The work descriptor, source descriptor and PaletteBlock placed so that the bytes before
// the first field the saver reads (head) or after the last (tail) are unreadable; every
// other byte of theirs holds a sentinel. The row buffer ends where the page ends.
TEST(SaverBoundary, ReadsOnlyTheNamedFieldsAndEntries) {
    struct Case {
        int32_t depth, color_count;
        std::array<uint8_t, 3> entry0;
        int32_t row_layout;
    } cases[] = {
        {1, 2, {255, 255, 255}, ROW_LAYOUT_BOTTOM_FIRST}, {1, 2, {0, 0, 0}, ROW_LAYOUT_TOP_FIRST},
        {1, 0, {7, 0, 0}, ROW_LAYOUT_TOP_FIRST},         {4, 16, {255, 0, 0}, ROW_LAYOUT_TOP_FIRST},
        {4, 0, {255, 0, 0}, ROW_LAYOUT_BOTTOM_FIRST},    {8, 256, {1, 2, 3}, ROW_LAYOUT_TOP_FIRST},
        {8, 3, {1, 2, 3}, ROW_LAYOUT_BOTTOM_FIRST},
    };
    for (const Case& c : cases) {
        for (bool head : {true, false}) {
            SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", ColorCount " << c.color_count
                                            << (head ? ", head guarded" : ", tail guarded"));
            Image image;
            image.width = 61;
            image.height = 3;
            image.depth = c.depth;
            image.color_count = c.color_count;
            image.row_layout = c.row_layout;
            image.x_resolution = 72;
            image.y_resolution = 96;
            image.palette = {c.entry0};
            for (int i = 1; i < 256; ++i) image.palette.push_back({(uint8_t)i, (uint8_t)(i ^ 0x5A), 9});
            const int32_t stride = WpgStride(image.width, image.depth);
            for (int y = 0; y < image.height; ++y) {
                Bytes row = wpgtest::Ascending((uint8_t)(y * 40), (size_t)stride);
                row[3] = row[4] = row[5];
                image.rows.push_back(row);
            }
            ResetAll();
            ASSERT_EQ(SaveImage(image), 1);
            const Bytes expected = SavedFile();

            GuardedPage work_page, source_page, palette_page, row_page;
            ASSERT_NE(work_page.base, nullptr);
            // Entries the saver reads: ColorCount at depth 1 and 4 (but at least the red of
            // entry 0 at depth 1), all 256 at depth 8.
            const int32_t entries = c.depth == 8 ? 256 : c.color_count;
            const size_t last_read = entries > 0 ? 8 + 4 * (size_t)(entries - 1) + PALETTE_RED
                                     : c.depth == 1 ? 8 + PALETTE_RED : 7;
            auto* work = (BitmapDescriptor*)(head ? work_page.Start() - offsetof(BitmapDescriptor, Width)
                                                  : work_page.End() - sizeof(BitmapDescriptor));
            auto* source = (BitmapDescriptor*)(head ? source_page.Start() - offsetof(BitmapDescriptor, Height)
                                                    : source_page.End() - offsetof(BitmapDescriptor, OrderCode));
            auto* palette = (PaletteBlock*)(head ? palette_page.Start() - offsetof(PaletteBlock, Entries)
                                                 : palette_page.End() - (last_read + 1));
            uint8_t* row_buffer = row_page.End() - stride;
            // Only the named fields are set; the rest stays sentinel.
            work->Width = image.width;
            work->Height = image.height;
            work->BitsPerPixel = image.depth;
            if (c.depth != 8) work->ColorCount = image.color_count;
            work->XResolution = image.x_resolution;
            work->YResolution = image.y_resolution;
            source->Height = image.height;
            source->RowLayout = image.row_layout;
            uint8_t* entry_bytes = (uint8_t*)palette + offsetof(PaletteBlock, Entries);
            for (int32_t i = 0; i < entries || (i == 0 && c.depth == 1); ++i) {
                entry_bytes[4 * i + PALETTE_RED] = image.palette[i][0];
                if (i < entries) {
                    entry_bytes[4 * i + PALETTE_GREEN] = image.palette[i][1];
                    entry_bytes[4 * i + PALETTE_BLUE] = image.palette[i][2];
                }
            }

            ResetAll();
            CustomSource& custom = Custom();
            custom = CustomSource();
            custom.work = work;
            custom.row = row_buffer;
            custom.palette = palette;
            custom.fill = [&](int32_t index, uint8_t* row) {
                memcpy(row, image.rows[(size_t)index].data(), (size_t)stride);
            };
            ASSERT_EQ(SaveCustom(source, c.depth), 1);
            EXPECT_EQ(SavedFile(), expected);
            EXPECT_EQ(custom.release_calls, 1);
        }
    }
}

#endif  // __linux__

}  // namespace
