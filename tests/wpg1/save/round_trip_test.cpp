// Every file the saver writes reads back: fltInfo reports its size, depth and resolution, and
// fltLoad delivers the rows in the order they were saved with the palette they were saved with.
#include <gtest/gtest.h>

#include <random>

#include "tests/wpg1/save/writer_test_util.h"

namespace {

using namespace writertest;
using wpgtest::Image;

// Palettes have 256 entries at every depth, since a depth 8 save writes 256 colors whatever
// color_count says. All draws come from the caller's generator, so adding or reordering one
// changes every later image of the run.
Image RandomImage(std::mt19937& random, int32_t width) {
    static const int32_t depths[] = {1, 4, 8};
    Image image;
    image.width = width;
    // Heights run from 0 to 40, so saves without any row occur too.
    image.height = (int32_t)(random() % 41);
    image.depth = depths[random() % 3];
    image.row_layout = random() % 2 ? ROW_LAYOUT_BOTTOM_FIRST : ROW_LAYOUT_TOP_FIRST;
    // Kept within 0 to 65535 because the head stores only the low 16 bits: 0x12345678 would be
    // written as 78 56 and not compare equal.
    image.x_resolution = (int32_t)(random() % 65536);
    image.y_resolution = (int32_t)(random() % 65536);
    image.color_count = image.depth == 1 ? 2 : image.depth == 4 ? (int32_t)(random() % 17) : (int32_t)(random() % 300);
    for (int i = 0; i < 256; ++i) {
        image.palette.push_back({(uint8_t)random(), (uint8_t)random(), (uint8_t)random()});
    }
    // Half the 1-bit images get a black entry 0, so both settings of the invert flag occur.
    if (image.depth == 1 && random() % 2) image.palette[0][0] = 0;
    const size_t stride = (size_t)WpgStride(width, image.depth);
    const bool runs = random() % 2 == 0;
    for (int32_t y = 0; y < image.height; ++y) {
        Bytes row(stride);
        for (size_t x = 0; x < stride;) {
            const uint8_t value = (uint8_t)random();
            // With runs on, a span can exceed the 126 copies one run packet holds: 200 equal bytes
            // take FE for 126 and CA for the other 74. With runs off, each byte is drawn
            // separately.
            size_t span = runs ? 1 + random() % 200 : 1;
            while (span-- > 0 && x < stride) row[x++] = value;
        }
        image.rows.push_back(row);
    }
    return image;
}

// A failed ASSERT leaves only this function, so callers look at HasFailure themselves.
void CheckRoundTrip(const Image& image) {
    wpgtest::ResetAll();
    ASSERT_EQ(wpgtest::SaveImage(image), 1);
    const Bytes file = wpgtest::SavedFile();

    wpgtest::ResetAll();
    testkernel::PutFile("in.wpg", file);
    FileInfoRecord info{};
    InfoRequest query{};
    query.FileHandle = testkernel::OpenForHost("in.wpg");
    query.FileInfo = &info;
    ASSERT_EQ(fltInfo(&query), 1);
    testkernel::CloseForHost(query.FileHandle);
    EXPECT_EQ(info.Width, image.width);
    EXPECT_EQ(info.Height, image.height);
    EXPECT_EQ(info.BitsPerPixel, image.depth);
    EXPECT_EQ(info.XResolution, image.x_resolution);
    EXPECT_EQ(info.YResolution, image.y_resolution);

    wpgtest::ResetAll();
    const wpgtest::LoadOutcome loaded = wpgtest::LoadFile(file);
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.target.XResolution, image.x_resolution);
    EXPECT_EQ(loaded.target.YResolution, image.y_resolution);

    // A 1-bit file whose entry 0 has red comes back white, black, with the rows complemented.
    const bool inverted = image.depth == 1 && image.palette[0][0] != 0;
    Bytes palette;
    // Depth 4 brings back exactly color_count entries, possibly none, while depth 8 brings back
    // 256 even when color_count was 0 or 299.
    int32_t colors = image.depth == 1 ? 2 : image.depth == 8 ? 256 : image.color_count;
    if (image.depth == 1) {
        palette = inverted ? wpgtest::Hex("FF FF FF 00 00 00 00 00") : wpgtest::Hex("00 00 00 00 FF FF FF 00");
    } else {
        for (int32_t i = 0; i < colors; ++i) {
            // The loader's palette has four bytes per color in reverse order, so 01 02 03 is
            // expected as 03 02 01 00.
            palette.insert(palette.end(), {image.palette[i][2], image.palette[i][1], image.palette[i][0], 0});
        }
    }
    EXPECT_EQ(loaded.target.ColorCount, colors);
    EXPECT_EQ(loaded.palette, palette);

    // Fatal on a mismatch, because the loop below indexes deliveries by file row.
    ASSERT_EQ(loaded.deliveries.size(), (size_t)image.height);
    for (int32_t k = 0; k < image.height; ++k) {
        // The first row fetched is the first row of the file.
        const int32_t source_row = image.row_layout == ROW_LAYOUT_BOTTOM_FIRST ? image.height - 1 - k : k;
        // For a bottom-first image of height 3, delivery 0 must equal rows[2].
        Bytes expected = image.rows[(size_t)source_row];
        if (inverted) {
            for (uint8_t& byte : expected) byte ^= 0xFF;
        }
        // Whole bytes are compared, so the random padding bits after the last pixel must survive
        // as well.
        ASSERT_EQ(loaded.deliveries[(size_t)k].row, expected) << "file row " << k;
    }
}

TEST(SaverRoundTrip, RandomImagesComeBackAsSaved) {
    std::mt19937 random(4242);
    for (int n = 0; n < 600; ++n) {
        const Image image = RandomImage(random, (int32_t)(random() % 301));
        SCOPED_TRACE(testing::Message() << "case " << n << ": " << image.width << " x " << image.height
                                        << " depth " << image.depth << " layout " << image.row_layout);
        CheckRoundTrip(image);
        // Stops at the first bad image, also after a mere EXPECT failure.
        if (HasFailure()) return;
    }
}

TEST(SaverRoundTrip, WideImagesComeBackAsSaved) {
    std::mt19937 random(99);
    // 65535 is the widest the 16-bit width field can state; at depth 8 one such row of noise
    // overfills the 32768-byte output buffer, forcing a flush inside the row.
    for (int32_t width : {4097, 5000, 9001, 65535}) {
        for (int n = 0; n < 3; ++n) {
            const Image image = RandomImage(random, width);
            SCOPED_TRACE(testing::Message() << width << " x " << image.height << " depth " << image.depth);
            CheckRoundTrip(image);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
