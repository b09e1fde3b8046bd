// The row decoder straight, beside the byte rule the tests and fuzzers share: the whole row
// buffer at every delivery, the result, the bytes taken before each delivery and how far the
// file was read by then, for a table of packet streams and for generated ones with garbage
// in them, at read sizes around the longest packet.
#include <gtest/gtest.h>

#include <string>

#include "wpgfilter/kernel_services.h"
#include "modules/wpg1/row_data.h"
#include "modules/wpg1/row_decoder.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/seeded_random.h"
#include "tests/testkernel/test_kernel.h"

using namespace wpgtest;

namespace {

const uint32_t kReadSizes[] = {1, 2, 3, 8, 127, 128, 129, 130, 131, 256, 257, 65536};

struct Decoded {
    int32_t result = 0;
    std::vector<Bytes> rows;     // the whole row buffer at each delivery
    std::vector<size_t> taken;   // bytes taken before each delivery
    std::vector<int64_t> read;   // bytes read from the file before each delivery
};

struct Watch {
    const Wpg1RowData* in;
    const RowBuffer* row;
    int32_t handle;
    int32_t fail_row, fail_value;
    Decoded* out;
};

int32_t Record(const void* context, uint32_t row_index) {
    const Watch* watch = (const Watch*)context;
    const int64_t read = testkernel::PositionOf(watch->handle);
    watch->out->rows.emplace_back(watch->row->bytes, watch->row->bytes + watch->row->capacity);
    watch->out->taken.push_back((size_t)(read - watch->in->valid + watch->in->position));
    watch->out->read.push_back(read);
    return (int32_t)row_index == watch->fail_row ? watch->fail_value : 1;
}

// DecodeRows over data as a file of its own, read size bytes at a time, into a row buffer of
// capacity bytes cleared once, as the loader sets them up.
Decoded DecodeDirect(const Bytes& data, uint32_t stride, uint32_t height, uint32_t capacity,
                     uint32_t size, int32_t fail_row, int32_t fail_value) {
    testkernel::Reset();
    testkernel::SetLogging(false);
    testkernel::PutFile("rows.bin", data);
    const int32_t handle = testkernel::OpenForHost("rows.bin");
    Bytes read_bytes(size), row_bytes(capacity, 0);
    Wpg1RowData in = {handle, read_bytes.data(), size, 0, 0};
    FillWpg1RowData(&in);
    RowBuffer row = {row_bytes.data(), capacity, 0};
    Decoded out;
    const Watch watch = {&in, &row, handle, fail_row, fail_value, &out};
    out.result = DecodeRows(&in, &row, height, stride, Record, &watch);
    testkernel::CloseForHost(handle);
    return out;
}

// The decoder equals the rule at every read size; each fill follows the taking of a
// buffer's last byte at once, so by a delivery 1 + taken / size fills were made.
void ExpectSameAsRule(const std::string& name, const Bytes& data, uint32_t stride, uint32_t height,
                      uint32_t capacity, int32_t fail_row = -1, int32_t fail_value = 0) {
    const ReferenceDecoding rule = ReferenceDecodeRows(
        data, stride, height, capacity,
        [&](uint32_t row_index) { return (int32_t)row_index == fail_row ? fail_value : 1; });
    for (uint32_t size : kReadSizes) {
        SCOPED_TRACE(name + ", read size " + std::to_string(size));
        const Decoded decoded = DecodeDirect(data, stride, height, capacity, size, fail_row, fail_value);
        ASSERT_EQ(decoded.result, rule.result);
        ASSERT_EQ(decoded.rows.size(), rule.rows.size());
        for (size_t r = 0; r < rule.rows.size(); ++r) {
            ASSERT_EQ(ToHex(decoded.rows[r]), ToHex(rule.rows[r])) << "row " << r;
            ASSERT_EQ(decoded.taken[r], rule.taken[r]) << "row " << r;
            const uint64_t fills_end = (1 + rule.taken[r] / size) * (uint64_t)size;
            ASSERT_EQ((uint64_t)decoded.read[r], fills_end < data.size() ? fills_end : data.size()) << "row " << r;
        }
    }
}

TEST(RowDecoder, PacketTableAsTheRule) {
    const struct {
        const char* name;
        uint32_t stride, height, capacity;
        Bytes data;
        int32_t result;  // the rule's, so that the table also pins the rule
        int32_t fail_row = -1, fail_value = 0;
    } cases[] = {
        {"literal repeat run", 4, 5, 20, Hex("04 01 02 03 04  00 02  84 09"), 1},
        {"repeat ends a partial row", 4, 3, 20, Hex("84 01  82 07 00 00  84 03"), 1},
        {"repeats owed past the last row", 4, 3, 20, Hex("84 01  00 09"), 1},
        {"white fills, one empty", 4, 1, 20, Hex("80 00  80 03  01 42"), 1},
        {"short packets after eight bytes", 16, 2, 20,
         Hex("88 11 82 22 03 33 34 35 81 44 02 55 56  85 66 03 01 02 03 84 77 01 08 83 99"), 1},
        {"overrun before the last row", 4, 3, 20, Hex("85 01"), 0},
        {"last row past the stride and the buffer", 4, 2, 20, Hex("84 01  80 FF"), 1},
        {"literal past the buffer", 1, 1, 20, Concat({Hex("7F"), Ascending(1, 127)}), 1},
        // Bytes after the last row keep these on the block path: a run and a literal that end
        // a few bytes past the buffer (caught under the address sanitizer if stored whole).
        {"run just past the buffer", 4, 2, 20, Concat({Hex("84 01  92 07"), Repeat(0x55, 256)}), 1},
        {"literal just past the buffer", 4, 2, 20, Concat({Hex("84 01  11"), Ascending(1, 17), Repeat(0x55, 256)}), 1},
        {"ends in a head", 4, 2, 20, Hex("84 01"), -9},
        {"ends before a run's value", 4, 2, 20, Hex("84 01 84"), -9},
        {"ends before a repeat's count", 4, 2, 20, Hex("82 01 00"), -9},
        {"ends inside a literal", 4, 2, 20, Hex("84 01 04 01 02"), -9},
        {"a delivery fails", 4, 3, 20, Hex("84 01 84 02 84 03"), -3, 1, -3},
        {"stride 0: no byte taken", 0, 3, 16, Hex("84 01"), 1},
        {"height 0", 4, 0, 20, Hex("84 01"), 1},
    };
    for (const auto& c : cases) {
        const ReferenceDecoding rule = ReferenceDecodeRows(
            c.data, c.stride, c.height, c.capacity,
            [&](uint32_t row_index) { return (int32_t)row_index == c.fail_row ? c.fail_value : 1; });
        EXPECT_EQ(rule.result, c.result) << c.name;
        ExpectSameAsRule(c.name, c.data, c.stride, c.height, c.capacity, c.fail_row, c.fail_value);
    }
}

// Packets of every kind, short ones most, counts that often miss the row's end, and now and
// then a byte of garbage, so that overruns, repeats mid-row and truncations all come up.
Bytes GeneratedStream(SeededRandom& random, uint32_t stride, uint32_t packets) {
    Bytes data;
    for (uint32_t n = 0; n < packets; ++n) {
        const uint32_t dice = random.Below(100);
        const uint32_t count = dice % 3 == 0 ? 1 + random.Below(127) : 1 + random.Below(stride < 8 ? stride : 8);
        if (dice < 2) {
            data.push_back((uint8_t)random.Below(256));
        } else if (dice < 5) {
            data.push_back(0x00);
            data.push_back((uint8_t)random.Below(3));
        } else if (dice < 10) {
            data.push_back(0x80);
            data.push_back((uint8_t)random.Below(count + 1));
        } else if (dice < 55) {
            data.push_back((uint8_t)(0x80 | count));
            data.push_back((uint8_t)random.Below(256));
        } else {
            data.push_back((uint8_t)count);
            for (uint32_t k = 0; k < count; ++k) data.push_back((uint8_t)random.Below(256));
        }
    }
    return data;
}

TEST(RowDecoder, GeneratedStreamsAsTheRule) {
    SeededRandom random(2027);
    for (int n = 0; n < 60; ++n) {
        const uint32_t stride = 1 + random.Below(n % 4 == 0 ? 9 : 300);
        const uint32_t height = 1 + random.Below(40);
        const uint32_t capacity = stride + 16 + random.Below(3) * random.Below(200);
        const Bytes data = GeneratedStream(random, stride, 1 + random.Below(400));
        ExpectSameAsRule("stream " + std::to_string(n) + ", stride " + std::to_string(stride), data, stride,
                         height, capacity);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
