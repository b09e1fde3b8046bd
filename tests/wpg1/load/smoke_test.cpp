/*
 * Saves small images through the module and loads the bytes back, first checking one file byte for
 * byte, then failing the load at one call after another to see that it frees what it took.
 */
#include <gtest/gtest.h>

#include "wpgfilter/result_codes.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/loads_and_saves.h"
#include "tests/support/recording_host.h"
#include "tests/testkernel/test_kernel.h"

using namespace wpgtest;

TEST(Smoke, SavedFileLoadsBack) {
    ResetAll();
    Image image;
    image.width = 8;
    image.height = 1;
    image.depth = 1;
    image.color_count = 2;
    image.x_resolution = 300;
    image.y_resolution = 200;
    image.palette = {{0, 0, 0}, {255, 255, 255}};
    image.rows = {Hex("FF")};
    ASSERT_EQ(SaveImage(image), RESULT_SUCCESS);
    // Numbers lie low byte first: 2C 01 is 300 and C8 00 is 200. The 0C 00 counts 12 bytes, ten of
    // bitmap head and the packet 01 FF.
    EXPECT_EQ(ToHex(SavedFile()), ToHex(Hex("FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00"
                                            "0F 06 01 00 08 00 01 00 0E 0A 00 00 02 00"
                                            "00 00 00 FF FF FF 0B FF 00 80 0C 00 08 00 01 00 01 00"
                                            "2C 01 C8 00 01 FF 10 00")));
    Bytes file = SavedFile();
    ResetAll();
    LoadOutcome loaded = LoadFile(file, LoadSetup{});
    EXPECT_EQ(loaded.result, RESULT_SUCCESS);
    ASSERT_EQ(loaded.deliveries.size(), 1u);
    EXPECT_EQ(loaded.deliveries[0].row, Hex("FF"));
    // With a height of 1, the same delivery is both first and last.
    EXPECT_EQ(loaded.deliveries[0].flags, ROW_FLAGS_ALWAYS | ROW_FLAG_FIRST | ROW_FLAG_LAST);
}

TEST(Smoke, FaultSweepLeavesNothingBehind) {
    ResetAll();
    Image image;
    image.width = 300;
    image.height = 3;
    image.depth = 8;
    image.rows = {Ascending(0, 300), Repeat(7, 300), Ascending(9, 300)};
    ASSERT_EQ(SaveImage(image), RESULT_SUCCESS);
    const Bytes file = SavedFile();
    int calls = SweepFaults(
        [&](int k) {
            // Resetting per run keeps the block and handle counts below to this k alone.
            ResetAll();
            LoadSetup setup;
            // Smaller than one 300-byte row, so refills fall inside rows too.
            setup.read_buffer_size = 100;
            setup.fail_call_number = k;
            return LoadFile(file, setup).result;
        },
        [&](int k, int32_t result) {
            EXPECT_EQ(testkernel::LiveBlocks(), 0) << k;
            EXPECT_EQ(testkernel::OpenHandles(), 0) << k;
            // Which code goes with which k is left open.
            EXPECT_TRUE(result == 1 || result == -1 || result == -9 || result == -10 || result == 0) << k;
        });
    // Guards against a sweep that ends early and checks almost nothing.
    EXPECT_GT(calls, 10);
}
