// The three WPG 2 files from other converters' test suites, read by path: their fields, and
// the colors of every pixel as a digest of GraphicsMagick's decode of the same file.
#include <gtest/gtest.h>

#include "tests/wpg2/wpg2_test_util.h"

using namespace wpgtest;
using namespace wpg2test;

namespace {

TEST(Wpg2Samples, DecodeAsGraphicsMagickDoes) {
    const struct {
        const char* name;
        int width, height, bits, colors;
        uint16_t resolution;
        uint64_t rgb_digest;  // FNV-1a of red, green, blue of every pixel, top row first
    } cases[] = {
        {"gm_input2_4.wpg", 31, 32, 4, 16, 75, 0x7a83bcda1fc556daull},
        {"gm_input2_8.wpg", 71, 73, 8, 256, 75, 0x6fd1dfaa3df26a27ull},
        // Two bitmaps: only the first, 1-bit and run-length, is read.
        {"im_input.wpg", 32, 32, 1, 2, 114, 0xe7c63d185d5d05c1ull},
    };
    for (const auto& c : cases) {
        const Bytes file = ReadFileBytes(std::string(WPG2_SAMPLES_DIR) + "/" + c.name);
        if (file.empty()) GTEST_SKIP() << "no " << c.name << " in " << WPG2_SAMPLES_DIR;
        for (uint32_t buffer : {1u, 65536u}) {
            ResetAll();
            LoadSetup setup;
            setup.read_buffer_size = buffer;
            const LoadOutcome out = LoadWpg2(file, setup);
            ASSERT_EQ(out.result, 1) << c.name;
            EXPECT_EQ((int)out.deliveries.size(), c.height) << c.name;
            EXPECT_EQ(out.target.ColorCount, c.colors) << c.name;
            EXPECT_EQ(out.target.XResolution, c.resolution) << c.name;
            const Bytes rgb = RgbPixels(out, c.width, c.bits);
            EXPECT_EQ(rgb.size(), (size_t)c.width * c.height * 3) << c.name;
            EXPECT_EQ(Fnv1a(rgb), c.rgb_digest) << c.name;
        }
    }
}

}  // namespace
