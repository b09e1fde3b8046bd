// The real files of ../shared/samples/wpg2/real (page backgrounds, each placing one 8-bit
// run-length bitmap, XOR code at nearly every row's start) through the second module's entry
// points: their fields, and every pixel's color against GraphicsMagick's decode, NAME.png beside
// each, as a digest.
#include <gtest/gtest.h>

#include "tests/wpg2/wpg2_test_util.h"

using namespace wpgtest;
using namespace wpg2test;

namespace {

const std::string kRealDir = std::string(WPG2_SAMPLES_DIR) + "/real/";

TEST(Wpg2RealFiles, DecodeAsGraphicsMagickDoes) {
    const struct {
        const char* name;
        int width, height;
        uint16_t resolution;
        uint64_t rgb_digest;  // FNV-1a of red, green, blue of every pixel of NAME.png, top row first
    } cases[] = {
        {"BACKGNDS-ADVRTISE-ADVERT9", 230, 153, 95, 0x2c2b9b2af857d09bull},
        {"BACKGNDS-AGRCLTRE-AGR10", 153, 230, 95, 0x517f048225ccef12ull},
        {"BACKGNDS-BEVERAGE-BEVERA7", 230, 149, 95, 0x98e9ea6a15420f8cull},
        {"BACKGNDS-CONSTRCT-CONST10", 230, 153, 95, 0xce71cedac1bd7877ull},
        {"BACKGNDS-ENTRTAIN-ENTER9", 152, 230, 95, 0x3078417e053085c4ull},
        {"BACKGNDS-FINANCE-FINAN7", 230, 153, 95, 0x84ac37e9a8de4e2dull},
        {"BACKGNDS-FINANCE-FINAN9", 230, 153, 95, 0xcb0dc0601d176d3eull},
        {"BACKGNDS-INDUSTRY-INDUST10", 230, 153, 95, 0xe76b7c4414edf388ull},
        {"BACKGNDS-MEDICAL-MED6", 640, 495, 100, 0xe85dbfab3ff70447ull},
        {"BACKGNDS-MRCHNDIS-GEN2", 230, 155, 95, 0x5e7b0d28e6967dcbull},
        {"BACKGNDS-RETAIL-RETAIL5", 230, 153, 95, 0x76b616f9cf1c9ec0ull},
        {"BACKGNDS-SOAPS-SOAP8", 230, 154, 95, 0x11ab3bdd08386c9full},
        {"BACKGNDS-TRANSPRT-TRANS9", 230, 153, 95, 0xa41e2d7eff1a042full},
    };
    for (const auto& c : cases) {
        const Bytes file = ReadFileBytes(kRealDir + c.name + ".WPG");
        if (file.empty()) GTEST_SKIP() << "no " << c.name << ".WPG in " << kRealDir;
        // One-byte reads keep every code on the byte-at-a-time path; the default takes the fast one.
        for (uint32_t buffer : {1u, 129u, 65536u}) {
            // Swept, a load of one-byte reads is thousands of loads of 35,000 calls each.
            if (buffer != 65536 && getenv("WPG_FAULT_SWEEP") != nullptr) continue;
            ResetAll();
            LoadSetup setup;
            setup.read_buffer_size = buffer;
            const LoadOutcome out = LoadWpg2(file, setup);
            ASSERT_EQ(out.result, 1) << c.name << " buffer " << buffer;
            EXPECT_EQ(out.target.Width, c.width) << c.name;
            EXPECT_EQ((int)out.deliveries.size(), c.height) << c.name;
            EXPECT_EQ(out.target.ColorCount, 256) << c.name;
            EXPECT_EQ(out.target.XResolution, c.resolution) << c.name;
            const Bytes rgb = RgbPixels(out, c.width, 8);
            EXPECT_EQ(rgb.size(), (size_t)c.width * c.height * 3) << c.name;
            EXPECT_EQ(Fnv1a(rgb), c.rgb_digest) << c.name << " buffer " << buffer;
        }
    }
}

}  // namespace
