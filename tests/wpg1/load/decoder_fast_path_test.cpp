// The decoder's short-packet path (one 8-byte store per run or literal of 1 to 8 bytes, the
// row's previous bytes carried in a register) against the byte rule, over the whole row
// buffer: bytes past the stride, bytes a repeat-row packet leaves from the row before, and a
// last row that runs past its stride must all be exactly what the rule gives.
#include <gtest/gtest.h>
#include <string.h>

#include "modules/wpg1/wpg_layout.h"
#include "tests/wpg1/load/reader_test_util.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/seeded_random.h"

using namespace wpgtest;
using namespace readertest;

namespace {

// Packets that are mostly short runs and literals, with long ones, white fills (some empty),
// repeat-row packets part way through a row, and a last row that runs on past its stride.
Bytes ShortPackets(uint32_t stride, uint32_t height, uint32_t seed) {
    SeededRandom random(seed);
    auto next = [&](uint32_t below) { return random.Below(below); };
    Bytes packets;
    for (uint32_t row = 0; row < height; ++row) {
        const bool last = row + 1 == height;
        uint32_t position = 0;
        while (position < stride) {
            const uint32_t room = stride - position;
            // The last row may go past the stride, up to a little past any row buffer.
            const uint32_t limit = last ? 127 : room;
            const uint32_t dice = next(100);
            if (dice < 3 && !last) {
                packets.push_back(0x00);
                packets.push_back((uint8_t)next(3));
                break;
            }
            uint32_t count;
            if (dice < 85) count = 1 + next(8 < limit ? 8 : limit);
            else count = 1 + next(limit < 127 ? limit : 127);
            if (dice < 45) {
                packets.push_back((uint8_t)(0x80 | count));
                packets.push_back((uint8_t)next(256));
            } else if (dice < 90) {
                packets.push_back((uint8_t)count);
                for (uint32_t i = 0; i < count; ++i) packets.push_back((uint8_t)next(256));
            } else {
                count = dice < 93 ? 0 : count;
                packets.push_back(0x80);
                packets.push_back((uint8_t)count);
            }
            position += count;
        }
    }
    return packets;
}

void ExpectSameBuffers(uint16_t width, uint16_t height, uint16_t depth, uint32_t seed,
                       std::initializer_list<uint32_t> read_sizes) {
    const uint32_t stride = (uint32_t)WpgStride(width, depth);
    const uint32_t capacity = 4u * width + 16u;
    const Bytes packets = ShortPackets(stride, height, seed);
    const ReferenceDecoding expected = ReferenceDecodeRows(packets, stride, height, capacity);
    ASSERT_EQ(expected.result, 1) << "the generator overran a row";
    // Surplus bytes after the last row (never decoded) keep the last packets on the block path.
    const Bytes file = BitmapFile(width, height, depth, Concat({packets, Repeat(0x55, 256)}));
    for (uint32_t size : read_sizes) {
        ResetAll();
        Host().row_bytes = capacity;
        LoadSetup setup;
        setup.target_depth = depth;
        setup.read_buffer_size = size;
        const LoadOutcome out = LoadFile(file, setup);
        const std::string where = "width " + std::to_string(width) + " depth " +
                                  std::to_string(depth) + " read size " + std::to_string(size);
        ASSERT_EQ(out.result, 1) << where;
        ASSERT_EQ(out.deliveries.size(), expected.rows.size()) << where;
        for (size_t r = 0; r < expected.rows.size(); ++r) {
            ASSERT_EQ(ToHex(out.deliveries[r].row), ToHex(expected.rows[r])) << where << " row " << r;
            ASSERT_EQ(out.deliveries[r].row_index, (int32_t)r) << where;
        }
        // One read for the first fill, one for every further size bytes taken.
        int fills = 0;
        bool filling = false;
        for (const testkernel::Call& call : testkernel::Log()) {
            filling = filling || call.op == testkernel::Op::Alloc;
            fills += filling && call.op == testkernel::Op::Read ? 1 : 0;
        }
        EXPECT_EQ(fills, 1 + (int)(expected.taken.back() / size)) << where;
    }
}

TEST(DecoderFastPath, ShortPacketsKeepEveryByteOfTheRowBuffer) {
    // Strides around the 8 bytes the short path needs behind it, and wide rows.
    for (uint16_t width : {1, 7, 8, 9, 15, 16, 17, 33, 100, 1000}) {
        ExpectSameBuffers(width, 40, 8, 1000u + width, {1u, 129u, 65536u});
    }
}

TEST(DecoderFastPath, ShortPacketsAtDepthsOneAndFour) {
    // A row buffer sized by the width holds far more than the stride at these depths.
    ExpectSameBuffers(203, 50, 1, 7, {3u, 65536u});
    ExpectSameBuffers(203, 50, 4, 8, {200u, 65536u});
}

TEST(DecoderFastPath, RepeatAfterShortPacketsDeliversTheRowBefore) {
    // Surplus bytes after the last row put every packet on the block path. Row 0: sixteen
    // bytes 11..20; row 1: a literal of 9 then a run of 3, then a repeat:
    // bytes 12 onward still hold row 0's, and the next row decodes over that buffer.
    const Bytes packets = Hex(
        "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20"
        " 09 A1 A2 A3 A4 A5 A6 A7 A8 A9  83 BB  00 01"
        " 88 CC 82 DD 81 EE 02 F1 F2 85 0F");
    ResetAll();
    Host().row_bytes = 16;
    LoadSetup setup;
    setup.read_buffer_size = 65536;
    const LoadOutcome out = LoadFile(BitmapFile(16, 4, 8, Concat({packets, Repeat(0x55, 256)})), setup);
    ASSERT_EQ(out.result, 1);
    ASSERT_EQ(DeliveredRows(out), (std::vector<std::string>{
        "11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20",
        "A1 A2 A3 A4 A5 A6 A7 A8 A9 BB BB BB 1D 1E 1F 20",
        "A1 A2 A3 A4 A5 A6 A7 A8 A9 BB BB BB 1D 1E 1F 20",
        "CC CC CC CC CC CC CC CC DD DD EE F1 F2 0F 0F 0F"}));
}

}  // namespace
