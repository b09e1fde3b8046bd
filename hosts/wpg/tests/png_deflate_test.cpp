// The wpg host's PNG compressor on its own: the strips it deflates on several threads must
// inflate, as one zlib stream with the right Adler-32, to the rows given, with the same bytes
// whatever the number of threads; and the row filters must undo to their rows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "hosts/wpg/image/png_deflate.h"
#include "hosts/wpg/image/png_filters.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Collected {
    Bytes stream;
    int calls = 0;
    int refuse_at = -1;  // the call the sink refuses, or -1
};

bool Collect(void* context, const uint8_t* bytes, size_t count) {
    Collected* collected = (Collected*)context;
    if (collected->calls++ == collected->refuse_at) return false;
    collected->stream.insert(collected->stream.end(), bytes, bytes + count);
    return true;
}

// Rows that deflate to a mix of matches and literals: short runs of a few values, some noise.
Bytes MakeRows(size_t row_bytes, uint32_t rows, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes pixels(row_bytes * rows);
    uint8_t value = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (random() % 5 == 0) value = (uint8_t)(random() % 7 * 37);
        pixels[i] = random() % 11 == 0 ? (uint8_t)random() : value;
    }
    return pixels;
}

struct Deflated {
    bool ok = false;
    Bytes stream;
    int sink_calls = 0;
    std::string error;
};

Deflated Deflate(const Bytes& pixels, size_t row_bytes, uint32_t rows, int pixel_bytes,
                 PngFilterChoice filters, int threads, size_t strip_bytes, int refuse_at = -1) {
    Collected collected;
    collected.refuse_at = refuse_at;
    Deflated result;
    PngDeflater deflater;
    if (!deflater.Start(row_bytes, rows, pixel_bytes, filters, threads, Collect, &collected,
                        &result.error, strip_bytes)) {
        return result;
    }
    bool pushed = true;
    for (uint32_t y = 0; y < rows && pushed; ++y) {
        memcpy(deflater.Row(), pixels.data() + y * row_bytes, row_bytes);
        pushed = deflater.PushRow();
    }
    result.ok = pushed && deflater.Finish();
    if (!result.ok) result.error = deflater.error();
    result.stream = collected.stream;
    result.sink_calls = collected.calls;
    return result;
}

// The zlib stream inflated whole (zlib checks the Adler-32); empty when it is not valid.
Bytes Inflate(const Bytes& stream, size_t expected) {
    Bytes out(expected + 1);
    uLongf size = (uLongf)out.size();
    if (uncompress(out.data(), &size, stream.data(), (uLong)stream.size()) != Z_OK) return {};
    out.resize(size);
    return out;
}

// PNG's unfiltering, byte by byte as the format defines it.
Bytes Unfilter(const Bytes& filtered, size_t row_bytes, uint32_t rows, int pixel_bytes) {
    Bytes out(row_bytes * rows);
    const size_t bpp = (size_t)pixel_bytes;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t type = filtered[y * (row_bytes + 1)];
        const uint8_t* in = &filtered[y * (row_bytes + 1) + 1];
        uint8_t* row = &out[y * row_bytes];
        const uint8_t* up = y > 0 ? row - row_bytes : nullptr;
        for (size_t i = 0; i < row_bytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0;
            const int c = i >= bpp && up ? up[i - bpp] : 0;
            int predictor = 0;
            if (type == 1) predictor = a;
            if (type == 2) predictor = b;
            if (type == 3) predictor = (a + b) / 2;
            if (type == 4) {
                const int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            row[i] = (uint8_t)(in[i] + predictor);
        }
    }
    return out;
}

Bytes WithFilterBytes(const Bytes& pixels, size_t row_bytes, uint32_t rows) {
    Bytes out;
    for (uint32_t y = 0; y < rows; ++y) {
        out.push_back(0);
        out.insert(out.end(), pixels.begin() + y * row_bytes, pixels.begin() + (y + 1) * row_bytes);
    }
    return out;
}

struct Shape {
    const char* what;
    size_t row_bytes;
    uint32_t rows;
    size_t strip_bytes;
};

// Strips of one row, rows longer than a strip, a short last strip, one strip for everything;
// hundreds of small strips end their deflate data at every bit position of a byte.
const Shape kShapes[] = {
    {"one row", 5, 1, 64},
    {"one byte per row", 1, 300, 16},
    {"rows longer than a strip", 700, 9, 64},
    {"short last strip", 33, 101, 340},
    {"strips of exactly the rows", 40, 100, 410},
    {"many small strips", 97, 2000, 1000},
    {"one strip", 1000, 50, 1 << 20},
    {"default strips", 4000, 400, 0},
};

TEST(PngDeflater, StripsInflateToTheRowsAsOneStream) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        const Bytes pixels = MakeRows(shape.row_bytes, shape.rows, (uint32_t)shape.row_bytes);
        const Deflated deflated = Deflate(pixels, shape.row_bytes, shape.rows, 1, PNG_FILTERS_NONE,
                                          4, shape.strip_bytes);
        ASSERT_TRUE(deflated.ok) << deflated.error;
        EXPECT_EQ(Inflate(deflated.stream, (shape.row_bytes + 1) * shape.rows),
                  WithFilterBytes(pixels, shape.row_bytes, shape.rows));
    }
}

TEST(PngDeflater, FilteredRowsUndoToTheRows) {
    for (const Shape& shape : kShapes) {
        for (int pixel_bytes : {1, 3}) {
          for (PngFilterChoice filters : {PNG_FILTERS_ADAPTIVE, PNG_FILTERS_REPEATS}) {
            SCOPED_TRACE(std::string(shape.what) + ", pixel bytes " + std::to_string(pixel_bytes) +
                         ", filters " + std::to_string(filters));
            const Bytes pixels = MakeRows(shape.row_bytes, shape.rows, 7);
            const Deflated deflated = Deflate(pixels, shape.row_bytes, shape.rows, pixel_bytes,
                                              filters, 3, shape.strip_bytes);
            ASSERT_TRUE(deflated.ok) << deflated.error;
            const Bytes filtered = Inflate(deflated.stream, (shape.row_bytes + 1) * shape.rows);
            ASSERT_EQ(filtered.size(), (shape.row_bytes + 1) * shape.rows);
            EXPECT_EQ(Unfilter(filtered, shape.row_bytes, shape.rows, pixel_bytes), pixels);
          }
        }
    }
}

TEST(PngDeflater, SameBytesWhateverTheThreads) {
    const size_t row_bytes = 300;
    const uint32_t rows = 500;
    const Bytes pixels = MakeRows(row_bytes, rows, 3);
    for (PngFilterChoice filters : {PNG_FILTERS_NONE, PNG_FILTERS_ADAPTIVE, PNG_FILTERS_REPEATS}) {
        const Deflated alone = Deflate(pixels, row_bytes, rows, 1, filters, 1, 4096);
        ASSERT_TRUE(alone.ok);
        EXPECT_GT(alone.sink_calls, 30);  // one call per strip
        for (int threads : {2, 3, 8, 64}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(Deflate(pixels, row_bytes, rows, 1, filters, threads, 4096).stream, alone.stream);
        }
    }
}

TEST(PngDeflater, ARefusingSinkStopsTheStream) {
    const Bytes pixels = MakeRows(100, 400, 5);
    for (int refuse_at : {0, 3}) {
        const Deflated deflated = Deflate(pixels, 100, 400, 1, PNG_FILTERS_NONE, 4, 1000, refuse_at);
        EXPECT_FALSE(deflated.ok);
        EXPECT_EQ(deflated.error, "cannot write the output");
        EXPECT_EQ(deflated.sink_calls, refuse_at + 1);  // nothing handed on after the refusal
    }
}

TEST(PngDeflater, RowsMustMatchTheHeight) {
    Collected collected;
    std::string error;
    PngDeflater short_image;
    ASSERT_TRUE(short_image.Start(10, 3, 1, PNG_FILTERS_NONE, 2, Collect, &collected, &error, 20));
    EXPECT_TRUE(short_image.PushRow());
    EXPECT_FALSE(short_image.Finish());
    EXPECT_EQ(short_image.error(), "the image ended before its last row");

    PngDeflater long_image;
    ASSERT_TRUE(long_image.Start(10, 1, 1, PNG_FILTERS_NONE, 2, Collect, &collected, &error));
    EXPECT_TRUE(long_image.PushRow());
    EXPECT_EQ(long_image.Row(), nullptr);
    EXPECT_FALSE(long_image.PushRow());
    EXPECT_EQ(long_image.error(), "more rows than the image has");
}

TEST(PngFilters, EachTypeUndoesToItsRow) {
    const Bytes above = {10, 200, 30, 40, 250, 60, 7};
    const Bytes row = {12, 190, 31, 255, 0, 61, 9};
    for (int pixel_bytes : {1, 2, 3}) {
        for (int type = 0; type <= 4; ++type) {
            SCOPED_TRACE("type " + std::to_string(type) + ", pixel bytes " + std::to_string(pixel_bytes));
            Bytes filtered(2 + row.size() * 2);  // two rows, each after its filter byte
            filtered[0] = 0;
            memcpy(&filtered[1], above.data(), above.size());
            FilterRow((PngFilterType)type, row.data(), above.data(), row.size(), pixel_bytes,
                      &filtered[1 + above.size()]);
            EXPECT_EQ(filtered[1 + above.size()], type);
            const Bytes back = Unfilter(filtered, row.size(), 2, pixel_bytes);
            EXPECT_EQ(Bytes(back.begin() + (long)row.size(), back.end()), row);
        }
    }
}

TEST(PngFilters, TheHeuristicPicksTheSmallestSum) {
    struct Case {
        const char* what;
        Bytes above, row;
        PngFilterType expected;
    };
    const Case cases[] = {
        {"a row like the one above", {9, 80, 200, 3}, {9, 80, 200, 3}, PNG_FILTER_UP},
        {"a ramp across", {0, 0, 0, 0}, {100, 101, 102, 103}, PNG_FILTER_SUB},
        {"small values, nothing to predict", {250, 3, 251, 2}, {1, 0, 2, 1}, PNG_FILTER_NONE},
        {"the mean of left and above", {0, 40, 40, 40}, {0, 20, 30, 35}, PNG_FILTER_AVERAGE},
        {"a ramp down and across", {10, 20, 30, 40}, {20, 30, 40, 50}, PNG_FILTER_UP},
        {"every sum equal: the lowest type", {0, 0, 0, 0}, {0, 0, 0, 0}, PNG_FILTER_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseFilter(c.row.data(), c.above.data(), c.row.size(), 1), c.expected);
    }
}

TEST(PngFilters, RepeatsTakeUpFromHalfTheRowOn) {
    const Bytes above = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ChooseRepeatFilter(Bytes{1, 2, 3, 9, 9, 9}.data(), above.data(), 6), PNG_FILTER_UP);
    EXPECT_EQ(ChooseRepeatFilter(Bytes{1, 2, 9, 9, 9, 9}.data(), above.data(), 6), PNG_FILTER_NONE);
    EXPECT_EQ(ChooseRepeatFilter(Bytes{9}.data(), above.data(), 1), PNG_FILTER_NONE);
}

TEST(PngFilters, PaethPredictsFromTheCorner) {
    // Left 100, above 50, corner 50: the gradient says 100, so past the first byte Paeth leaves
    // zeros, and its first byte (predicted from above) is smaller than Sub's.
    const Bytes above = {50, 50, 50, 50}, row = {100, 100, 100, 100};
    EXPECT_EQ(ChooseFilter(row.data(), above.data(), row.size(), 1), PNG_FILTER_PAETH);
    // Two-byte pixels: each byte is predicted from the same byte of the pixel to its left.
    const Bytes above2 = {7, 90, 7, 90, 7, 90}, row2 = {7, 90, 7, 90, 7, 91};
    Bytes out(row2.size() + 1);
    FilterRow(PNG_FILTER_PAETH, row2.data(), above2.data(), row2.size(), 2, out.data());
    EXPECT_EQ(out, (Bytes{4, 0, 0, 0, 0, 0, 1}));
}

}  // namespace
