// The chunked decoder and its fast path against the byte-at-a-time reference: code streams
// built from a seed, over rows wide enough for the fast path, loaded with read buffers that
// put their refills everywhere.
#include <gtest/gtest.h>

#include "tests/support/seeded_random.h"
#include "tests/wpg2/wpg2_test_util.h"

using namespace wpgtest;
using namespace wpg2test;

namespace {

// Codes of every kind, mostly of one-byte elements (the fast path's), now and then an element
// size of 2 or 3 and back, an XOR code anywhere in a row, a repeat-row where a row starts; long
// enough for the rows.
Bytes GeneratedStream(uint32_t seed, size_t stride, size_t height) {
    SeededRandom random(seed);
    Bytes out;
    size_t produced = 0, element = 1;
    const size_t wanted = stride * height;
    while (produced < wanted + 300) {
        const uint32_t pick = random.Below(100);
        if (pick < 30) {
            const uint32_t n = random.Below(125);
            out.push_back((uint8_t)n);
            for (size_t k = 0; k < (n + 1) * element; ++k) out.push_back((uint8_t)random.Below(256));
            produced += (n + 1) * element;
        } else if (pick < 55) {
            const uint32_t n = random.Below(125);
            out.push_back((uint8_t)(0x80 | n));
            for (size_t k = 0; k < element; ++k) out.push_back((uint8_t)random.Below(256));
            produced += (n + 1) * element;
        } else if (pick < 75) {
            static const uint8_t kFills[] = {0x7F, 0xFF, 0xFD};
            const uint32_t n = random.Below(256);
            out.push_back(kFills[random.Below(3)]);
            out.push_back((uint8_t)n);
            produced += (n + 1) * element;
        } else if (pick < 85) {
            out.push_back(0x7E);  // one byte: the codes after it to the row's end XOR the row above
        } else if (pick < 90) {
            element = element == 1 ? 2 + random.Below(2) : 1;
            out.push_back(0x7D);
            out.push_back((uint8_t)element);
        } else if (produced % stride == 0) {
            const uint32_t n = random.Below(3);
            out.push_back(0xFE);
            out.push_back((uint8_t)n);
            produced += (n + 1) * stride;
        }
    }
    return out;
}

// The file loads to rows at every read buffer size given.
void ExpectRowsAtBufferSizes(const Bytes& file, const std::vector<Bytes>& rows, std::initializer_list<uint32_t> buffers) {
    for (uint32_t buffer : buffers) {
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = buffer;
        const LoadOutcome out = LoadWpg2(file, setup);
        ASSERT_EQ(out.result, 1) << "buffer " << buffer;
        ASSERT_EQ(RowsOf(out), rows) << "buffer " << buffer;
    }
}

TEST(Wpg2DecoderEquivalence, GeneratedStreamsAsTheReference) {
    // Rows wider than any code's bytes, and rows as narrow as the real files' (230), where the
    // fast path hands over to the slow one wherever a code would run past the row.
    for (uint32_t seed = 1; seed <= 18; ++seed) {
        const int bits = seed % 3 == 0 ? 1 : 8;
        const int width = seed > 12 ? 90 + 40 * (int)(seed - 12) : bits == 1 ? 4100 : 700 + (int)seed;
        const size_t stride = Wpg2RowBytes(width, bits);
        const size_t height = 9;
        const Bytes codes = GeneratedStream(seed, stride, height);
        const Wpg2Decoded reference = ReferenceWpg2Decode(codes, stride, height, 1);
        ASSERT_EQ(reference.result, 1) << seed;
        const Bytes file = Wpg2Builder().Palette(0, MakeColors(256))
                               .BitmapData((uint16_t)width, (uint16_t)height, Wpg2DepthCode(bits), 1, codes).End().bytes;
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectRowsAtBufferSizes(file, reference.rows, {1u, 127u, 128u, 129u, 130u, 200u, 1000u, 65536u});
    }
}

// A one-byte run on the fast path after a wider one of the same first byte: the stored element
// is cut to one byte, so the wider repeat-run after it repeats 11 00 00, not 11 00 22, at
// every read buffer size.
TEST(Wpg2DecoderEquivalence, FastRunNarrowsAWiderStoredElement) {
    Bytes codes = Hex("7D 03 80 11 00 22  7D 01 80 11  7D 03 FD 00  7D 01 7F FF 7F FF 7F 50");
    codes.resize(codes.size() + 200, 0x00);  // bytes past the row, so the fast path takes the codes
    const size_t stride = 600;
    const Wpg2Decoded reference = ReferenceWpg2Decode(codes, stride, 1, 1);
    ASSERT_EQ(reference.result, 1);
    ASSERT_EQ(Bytes(reference.rows[0].begin(), reference.rows[0].begin() + 8), Hex("11 00 22 11 11 00 00 00"));
    const Bytes file = Wpg2Builder().Palette(0, MakeColors(256)).BitmapData(600, 1, 4, 1, codes).End().bytes;
    ExpectRowsAtBufferSizes(file, reference.rows, {1u, 129u, 65536u});
}

// Codes that run one byte past a 300-byte row, a literal and a fill, with XOR and without: the
// fast path leaves each to the slow one, whose last byte starts the next row.
TEST(Wpg2DecoderEquivalence, CodesOneBytePastTheRow) {
    Bytes literal51, literal49;
    for (uint8_t i = 1; i <= 51; ++i) literal51.push_back(i);
    for (uint8_t i = 0x41; i < 0x41 + 49; ++i) literal49.push_back(i);
    const Bytes codes = Concat({Hex("FC 10  FC 20  32"), literal51,          // 250 + 51: 01..33, 33 on
                                Hex("7E  FF FF  7F 2B"),                     // 1 + 256 + 44: a zero on
                                Hex("00 AA  7E  FC 05  FC 06  30"), literal49,  // 2 + 250 + 49: 71 on
                                Hex("7F FF  7F 2A"), Bytes(200, 0x00)});     // 1 + 256 + 43
    const size_t stride = 300;
    const Wpg2Decoded reference = ReferenceWpg2Decode(codes, stride, 4, 1);
    ASSERT_EQ(reference.result, 1);
    EXPECT_EQ(reference.rows[1][0], 0x33);
    EXPECT_EQ(reference.rows[1][299], 0x32);  // the row above, under zeros XORed
    EXPECT_EQ(Bytes(reference.rows[2].begin(), reference.rows[2].begin() + 3), Hex("00 AA EA"));
    EXPECT_EQ(reference.rows[3][0], 0x71);
    const Bytes file = Wpg2Builder().Palette(0, MakeColors(256)).BitmapData(300, 4, 4, 1, codes).End().bytes;
    ExpectRowsAtBufferSizes(file, reference.rows, {1u, 129u, 65536u});
}

// Cut anywhere, a generated stream gives the reference's rows up to where it runs out.
TEST(Wpg2DecoderEquivalence, CutStreamsAsTheReference) {
    WPG_SKIP_IN_FAULT_SWEEP_MODE();
    const size_t stride = 300, height = 4;
    const Bytes codes = GeneratedStream(77, stride, height);
    for (size_t length = 0; length < codes.size(); length += 7) {
        const Bytes cut(codes.begin(), codes.begin() + (ptrdiff_t)length);
        const Wpg2Decoded reference = ReferenceWpg2Decode(cut, stride, height, 1);
        const Bytes file = Wpg2Builder().BitmapData(300, (uint16_t)height, 4, 1, cut).bytes;
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = 129;
        const LoadOutcome out = LoadWpg2(file, setup);
        EXPECT_EQ(out.result, reference.result) << length;
        EXPECT_EQ(RowsOf(out), reference.rows) << length;
    }
}

}  // namespace
