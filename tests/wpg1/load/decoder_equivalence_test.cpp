// The decoder's block path against the byte rule: a large file of every packet kind gives the
// same rows with any ReadBufferSize, and exactly one read per ReadBufferSize bytes taken.
// Also prints a first throughput figure (never asserted).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include "wpgfilter/exports.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/wpg1/load/reader_test_util.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/seeded_random.h"

using namespace wpgtest;
using namespace readertest;

namespace {

struct Generated {
    Bytes packets;
    std::vector<Bytes> rows;  // what each delivery must carry: the byte rule's rows
    ReferenceDecoding reference;
};

// Packets of every kind for an 8-bit image, and the rows the byte rule gives them: a repeat
// packet may end a row part way, delivering the bytes so far over the row before. Of every
// 1000 packets about repeat_rate are repeat-row packets, and literal_share of 10 literals;
// no run or literal is longer than longest.
Generated GeneratePackets(uint32_t width, uint32_t height, uint32_t seed, uint32_t repeat_rate = 10,
                          uint32_t literal_share = 5, uint32_t longest = 127) {
    Generated out;
    SeededRandom random(seed);
    auto next = [&](uint32_t below) { return random.Below(below); };
    uint32_t row = 0;
    while (row < height) {
        uint32_t position = 0;
        bool ended_by_repeat = false;
        while (position < width) {
            const uint32_t room = width - position < longest ? width - position : longest;
            if (next(1000) < repeat_rate) {
                const uint32_t repeats = next(4);
                out.packets.push_back(0x00);
                out.packets.push_back((uint8_t)repeats);
                row += 1 + repeats;
                ended_by_repeat = true;
                break;
            }
            const uint32_t kind = next(10);
            if (kind >= literal_share + 1) {  // run
                const uint32_t count = 1 + next(room < 127 ? room : 127);
                out.packets.push_back((uint8_t)(0x80 | count));
                out.packets.push_back((uint8_t)next(256));
                position += count;
            } else if (kind == literal_share) {  // white fill, sometimes empty
                const uint32_t count = next(room < 255 ? room + 1 : 256);
                out.packets.push_back(0x80);
                out.packets.push_back((uint8_t)count);
                position += count;
            } else {  // literal, often long
                const uint32_t count = 1 + next(room < 127 ? room : 127);
                out.packets.push_back((uint8_t)count);
                for (uint32_t i = 0; i < count; ++i) out.packets.push_back((uint8_t)next(256));
                position += count;
            }
        }
        if (!ended_by_repeat) ++row;
    }
    out.reference = ReferenceDecodeRows(out.packets, width, height, 4 * (uint64_t)width + 16, nullptr, SIZE_MAX, width);
    out.rows = out.reference.rows;
    return out;
}

TEST(DecoderEquivalence, AnyReadBufferSizeSameRows) {
    const uint32_t width = 1000, height = 240;
    const Generated generated = GeneratePackets(width, height, 12345);
    ASSERT_EQ(generated.rows.size(), height);
    ASSERT_GT(generated.packets.size(), 65536u);  // the largest buffer is refilled too
    const Bytes file = BitmapFile((uint16_t)width, (uint16_t)height, 8, generated.packets);
    for (uint32_t size : {1u, 5u, 127u, 128u, 129u, 4096u, 65536u}) {
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = size;
        LoadOutcome out = LoadFile(file, setup);
        ASSERT_EQ(out.result, 1) << size;
        ASSERT_EQ(out.deliveries.size(), (size_t)height) << size;
        for (uint32_t r = 0; r < height; ++r) {
            ASSERT_EQ(out.deliveries[r].row, generated.rows[r]) << "size " << size << " row " << r;
        }
        // One read for the first fill, one for every further size bytes taken.
        int fills = 0;
        bool filling = false;
        for (const testkernel::Call& call : testkernel::Log()) {
            filling = filling || call.op == testkernel::Op::Alloc;
            if (filling && call.op == testkernel::Op::Read) {
                ++fills;
                EXPECT_EQ(call.b, (int64_t)size);
            }
        }
        EXPECT_EQ(fills, 1 + (int)(generated.packets.size() / size)) << size;
    }
}

// The same at the sizes around the longest packet, each read placed where the byte rule puts
// it: before the delivery of the row that its triggering byte belongs to.
TEST(DecoderEquivalence, ReadsFallBetweenTheSameRows) {
    const Generated generated = GeneratePackets(300, 60, 777);
    const Bytes file = BitmapFile(300, 60, 8, generated.packets);
    // Where each read must fall: after how many rows were delivered. The read that follows
    // the taking of byte k x size comes before every delivery that finds k x size bytes taken.
    auto expected_reads = [&](uint32_t size) {
        std::vector<size_t> reads = {0};
        const std::vector<size_t>& taken = generated.reference.taken;
        for (size_t k = size; k <= taken.back(); k += size) {
            reads.push_back((size_t)(std::lower_bound(taken.begin(), taken.end(), k) - taken.begin()));
        }
        return reads;
    };
    for (uint32_t size : {1u, 2u, 127u, 128u, 129u, 130u, 255u, 256u, 257u, 1000u}) {
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = size;
        LoadOutcome out = LoadFile(file, setup);
        ASSERT_EQ(out.result, 1);
        std::vector<size_t> reads;
        size_t delivered = 0;
        bool filling = false;
        for (const testkernel::Call& call : testkernel::Log()) {
            filling = filling || call.op == testkernel::Op::Alloc;
            if (call.op == testkernel::Op::RowCallback) ++delivered;
            if (filling && call.op == testkernel::Op::Read) reads.push_back(delivered);
        }
        EXPECT_EQ(reads, expected_reads(size)) << size;
    }
}

int32_t WPG_CALL CountingRowCallback(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t,
                                     int32_t, int32_t, HostValue data) {
    *(uint64_t*)context += row[0] + (size_t)data;
    return 1;
}

// MB/s of row bytes through fltLoad for a large 8-bit file; printed, never asserted.
TEST(DecoderSpeed, EightBitRowBytesPerSecond) {
    const uint32_t width = 2000, height = 1500;
    const struct {
        const char* name;
        uint32_t literal_share;
        uint32_t longest;
        uint32_t size;
    } cases[] = {{"mixed", 5, 127, 4096}, {"mixed", 5, 127, 65536}, {"literals", 9, 127, 65536},
                 {"runs", 0, 127, 65536}, {"short packets", 5, 4, 65536}};
    for (const auto& c : cases) {
        const Generated generated = GeneratePackets(width, height, 4242, 0, c.literal_share, c.longest);
        const Bytes file = BitmapFile((uint16_t)width, (uint16_t)height, 8, generated.packets);
        const uint32_t size = c.size;
        ResetAll();
        testkernel::SetLogging(false);
        testkernel::PutFile("big.wpg", file);
        BitmapDescriptor target{};
        target.Width = (int32_t)width;
        target.Height = (int32_t)height;
        target.BitsPerPixel = 8;
        uint64_t sum = 0;
        LoadRequest request{};
        request.FileName = "big.wpg";
        request.Bitmap = &target;
        request.RowCallback = CountingRowCallback;
        request.CallbackContext = (HostValue)&sum;
        request.ReadBufferSize = size;
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(fltLoad(&request), 1);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds < best) best = seconds;
        }
        const double megabytes = (double)width * height / 1e6;
        printf("[ figure   ] fltLoad 8-bit %ux%u %s, %zu packet bytes, ReadBufferSize %u: %.0f MB/s of row bytes\n",
               width, height, c.name, generated.packets.size(), size, megabytes / best);
        testkernel::SetLogging(true);
    }
}

}  // namespace
