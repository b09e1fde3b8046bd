#include "drawing/read_drawing.h"

#include <math.h>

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

namespace {

// The pen on the page: its width through the object's own transform.
double PagePen(const DrawObject& o) {
    const DrawTransform& t = o.transform;
    return o.pen.width * sqrt(fabs(t.a * t.d - t.b * t.c));
}

// A half-inch pen on a line scaled by 0.03 strokes the same on the page in both versions: WPG 1
// keeps the scale in the object's transform, WPG 2 places the points and scales the pen.
TEST(ReadDrawing, PenScalesWithItsObjectAlikeInBothVersions) {
    const Bytes wpg1 = Hex("FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00  0F 06 01 00 B0 04 B0 04"
                           //  line attributes: solid, color 7, width 600
                           "  02 04 01 07 58 02"
                           //  transform: scale 0.03 both ways     line (0, 0) to (20000, 0)
                           "  2E 0A 08 00 AE 07 00 00 AE 07 00 00  05 08 00 00 00 00 20 4E 00 00  10 00");
    const Bytes wpg2 = wpgtest::Wpg2File("04 2B 00 04  58 02 58 02"
                                         "  04 15 00 14  08 80  AE 07 00 00 AE 07 00 00  02 00  00 00 00 00  20 4E 00 00");
    double pens[2] = {};
    for (int version = 1; version <= 2; ++version) {
        const Bytes& file = version == 1 ? wpg1 : wpg2;
        Drawing d;
        std::string error;
        ASSERT_TRUE(ReadDrawing(file.data(), file.size(), DrawingLimits(), &d, &error)) << version << ": " << error;
        ASSERT_EQ(d.objects.size(), 1u) << version;
        pens[version - 1] = PagePen(d.objects[0]);
    }
    EXPECT_NEAR(pens[0], 600 * 1966 / 65536.0, 1e-9);
    EXPECT_NEAR(pens[1], pens[0], 1e-9);
}

}  // namespace
