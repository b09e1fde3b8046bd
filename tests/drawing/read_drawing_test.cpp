#include "drawing/read_drawing.h"

#include "gtest/gtest.h"
#include "tests/drawing/drawing_test_files.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Hex;

// Headers ReadDrawing refuses before any version's reader runs.
TEST(ReadDrawing, RefusesWhatIsNoWpgHeaderOfVersionOneOrTwo) {
    const char* headers[] = {
        "",
        "FF 57 50 43 10 00 00 00 01 16 02",                    // shorter than a header
        "FF 57 50 44 10 00 00 00 01 16 02 00 00 00 00 00",     // signature
        "FF 57 50 43 10 00 00 00 02 16 02 00 00 00 00 00",     // product type
        "FF 57 50 43 10 00 00 00 01 17 02 00 00 00 00 00",     // file type
        "FF 57 50 43 10 00 00 00 01 16 03 00 00 00 00 00",     // version 3
        "FF 57 50 43 10 00 00 00 01 16 00 00 00 00 00 00",     // version 0
    };
    for (const char* header : headers) {
        const Bytes bytes = Hex(header);
        Drawing d;
        d.version = 9;
        std::string error;
        EXPECT_FALSE(ReadDrawing(bytes.data(), bytes.size(), DrawingLimits(), &d, &error)) << header;
        EXPECT_FALSE(error.empty()) << header;
        EXPECT_EQ(d.version, 0) << header;
    }
}

TEST(ReadDrawing, VersionTwoGoesToTheWpg2Reader) {
    const Bytes file = wpgtest::Wpg2File("04 15 00 0E  20 80 01 00  02 00  00 00 00 00  0A 00 00 00");
    Drawing d;
    std::string error;
    ASSERT_TRUE(ReadDrawing(file.data(), file.size(), DrawingLimits(), &d, &error)) << error;
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(d.units_per_inch, 1200);
    EXPECT_EQ(d.page_width, 1200);
    EXPECT_EQ(d.page_height, 1200);
    EXPECT_EQ(d.objects.size(), 1u);
}

}  // namespace
