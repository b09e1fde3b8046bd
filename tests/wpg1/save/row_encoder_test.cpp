// The row encoder on its own: packets of known rows, the rules every row's packets obey, and
// the output buffer's flush at every offset near its end.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "wpgfilter/kernel_services.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/reference_encoder.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg1/row_encoder.h"

namespace {

using testkernel::Op;
using wpgtest::Ascending;
using wpgtest::Bytes;
using wpgtest::Concat;
using wpgtest::Hex;
using wpgtest::Repeat;
using wpgtest::ToHex;

// What the module's encoder emits for row when the output buffer starts at position start:
// the bytes that reached the file plus those left in the buffer, less the start bytes.
struct Encoded {
    int result = 0;
    Bytes packets;
    uint32_t position = 0;  // output position afterwards
    int writes = 0;
};

Encoded ModuleEncode(const Bytes& row, bool invert, uint32_t start = 0) {
    testkernel::Reset();
    const int32_t handle = KernelOpen("enc.bin", KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE);
    Bytes buffer(OUTPUT_BUFFER_SIZE, 0xCC);
    // The row in a block of exactly its size, so that a read past its end shows up.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[row.size() + (row.empty() ? 1 : 0)]);
    if (!row.empty()) memcpy(exact.get(), row.data(), row.size());
    OutputBuffer out = {handle, buffer.data(), start, 0};
    Encoded encoded;
    encoded.result = EncodeRow(&out, exact.get(), (int32_t)row.size(), invert ? 1 : 0);
    encoded.position = out.position;
    Bytes all = testkernel::File("enc.bin");
    all.insert(all.end(), buffer.begin(), buffer.begin() + out.position);
    encoded.packets.assign(all.begin() + start, all.end());
    encoded.writes = testkernel::Count(Op::Write);
    return encoded;
}

// The same packets with every data byte complemented: what the invert flag must give.
Bytes ComplementData(const Bytes& packets) {
    Bytes out = packets;
    for (size_t at = 0; at < out.size();) {
        const uint8_t head = out[at++];
        const size_t data = head & 0x80 ? 1 : head;
        for (size_t k = 0; k < data && at < out.size(); ++k, ++at) out[at] ^= 0xFF;
    }
    return out;
}

Bytes Descending(uint8_t start, size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = (uint8_t)(start - i);
    return bytes;
}

struct RowCase {
    const char* name;
    Bytes row;
    bool invert;
    Bytes packets;
};

std::vector<RowCase> RowCases() {
    return {
        {"worked example", Hex("01 01 01 02 03 04 04 05 05 05"), false,
         Hex("83 01 02 02 03 82 04 83 05")},
        {"worked example inverted", Hex("01 01 01 02 03 04 04 05 05 05"), true,
         Hex("83 FE 02 FD FC 82 FB 83 FA")},
        {"runs between literals", Hex("10 20 30 30 30 30 40 50 60 60"), false,
         Hex("02 10 20 84 30 02 40 50 82 60")},
        {"literal tail", Hex("01 02 03 03 04 05 06 07 08 09"), false,
         Hex("02 01 02 82 03 06 04 05 06 07 08 09")},
        {"one byte", Hex("07"), false, Hex("01 07")},
        {"one byte FF", Hex("FF"), false, Hex("01 FF")},
        {"two equal", Hex("07 07"), false, Hex("82 07")},
        {"two literals inverted", Hex("01 02"), true, Hex("02 FE FD")},
        {"run at the end", Hex("01 02 03 04 04"), false, Hex("03 01 02 03 82 04")},
        {"run then single", Hex("04 04 05"), false, Hex("82 04 01 05")},
        {"alternating", Hex("01 02 01 02 01 02"), false, Hex("06 01 02 01 02 01 02")},
        {"ten AA inverted", Repeat(0xAA, 10), true, Hex("8A 55")},
        {"ten FF is a run, never white fill", Repeat(0xFF, 10), false, Hex("8A FF")},
        {"ten FF inverted", Repeat(0xFF, 10), true, Hex("8A 00")},
        {"126 equal", Repeat(0x00, 126), false, Hex("FE 00")},
        {"127 equal", Repeat(0x00, 127), false, Hex("FE 00 01 00")},
        {"128 equal", Repeat(0x00, 128), false, Hex("FE 00 82 00")},
        {"130 equal", Repeat(0x00, 130), false, Hex("FE 00 84 00")},
        {"253 equal", Repeat(0x00, 253), false, Hex("FE 00 FE 00 01 00")},
        {"full literal, next byte no run", Ascending(0x00, 126), false,
         Concat({Hex("7D"), Ascending(0x00, 125), Hex("01 7D")})},
        {"full literal, next bytes no run", Ascending(0x00, 130), false,
         Concat({Hex("7D"), Ascending(0x00, 125), Hex("05 7D 7E 7F 80 81")})},
        {"full literal, then a run", Concat({Ascending(0x00, 125), Hex("C8 C8")}), false,
         Concat({Hex("7D"), Ascending(0x00, 125), Hex("82 C8")})},
        {"124 literals, then a run", Concat({Ascending(0x00, 124), Hex("C8 C8")}), false,
         Concat({Hex("7C"), Ascending(0x00, 124), Hex("82 C8")})},
        {"full literal inverted", Ascending(0x00, 126), true,
         Concat({Hex("7D"), Descending(0xFF, 125), Hex("01 82")})},
        {"two full literals", Ascending(0x00, 250), false,
         Concat({Hex("7D"), Ascending(0x00, 125), Hex("7D"), Ascending(0x7D, 125)})},
        {"empty row", Bytes(), false, Bytes()},
    };
}

TEST(RowEncoderTable, ModuleAndReferenceGiveThePackets) {
    for (const RowCase& c : RowCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToHex(wpgtest::ReferenceEncodeRow(c.row, c.invert)), ToHex(c.packets));
        Encoded encoded = ModuleEncode(c.row, c.invert);
        EXPECT_EQ(encoded.result, 1);
        EXPECT_EQ(ToHex(encoded.packets), ToHex(c.packets));
        // The other setting of the flag changes the data bytes and nothing else.
        EXPECT_EQ(ToHex(ModuleEncode(c.row, !c.invert).packets), ToHex(ComplementData(c.packets)));
        EXPECT_EQ(ToHex(wpgtest::ReferenceEncodeRow(c.row, !c.invert)), ToHex(ComplementData(c.packets)));
    }
}

TEST(RowEncoderTable, StrideZeroOrNegativeYieldsNothing) {
    testkernel::Reset();
    Bytes buffer(OUTPUT_BUFFER_SIZE, 0xCC);
    uint8_t row[4] = {1, 2, 3, 4};
    for (int32_t stride : {0, -1, -32768}) {
        OutputBuffer out = {-1, buffer.data(), 123, 0};
        EXPECT_EQ(EncodeRow(&out, row, stride, 1), 1);
        EXPECT_EQ(out.position, 123u);
    }
    EXPECT_EQ(buffer, Bytes(OUTPUT_BUFFER_SIZE, 0xCC));
}

// Rows of every texture: noise, few values, long runs, runs of 125 to 128, cut literals.
Bytes RandomRow(std::mt19937& random, size_t length) {
    Bytes row(length);
    const int texture = (int)(random() % 5);
    size_t at = 0;
    while (at < length) {
        uint8_t value = (uint8_t)random();
        size_t span;
        switch (texture) {
            case 0: span = 1; break;                                     // noise
            case 1: value &= 1; span = 1; break;                         // two values
            case 2: span = 1 + random() % 300; break;                    // long runs
            case 3: span = 124 + random() % 6; break;                    // near the run limit
            default: span = random() % 4 == 0 ? 2 + random() % 3 : 1;   // sparse short runs
        }
        for (size_t k = 0; k < span && at < length; ++k) row[at++] = value;
    }
    return row;
}

// The rules every row's packets obey, checked on the packets alone.
void CheckPackets(const Bytes& row, bool invert, const Bytes& packets) {
    size_t used = 0;
    Bytes decoded;
    ASSERT_TRUE(wpgtest::ReferenceDecodeRow(packets, &used, row.size(), &decoded));
    ASSERT_EQ(used, packets.size());
    for (uint8_t& byte : decoded) byte ^= invert ? 0xFF : 0x00;
    ASSERT_EQ(decoded, row);
    for (size_t at = 0; at < packets.size();) {
        const uint8_t head = packets[at++];
        if (head & 0x80) {
            ASSERT_GE(head, 0x82) << "run packet of fewer than 2 copies or white fill at " << at - 1;
            ASSERT_LE(head, 0xFE);
            at += 1;
        } else {
            ASSERT_GE(head, 0x01) << "repeat-row packet at " << at - 1;
            ASSERT_LE(head, 0x7D);
            for (size_t k = 1; k < head; ++k) {
                ASSERT_NE(packets[at + k - 1], packets[at + k]) << "equal neighbours in a literal";
            }
            at += head;
        }
    }
}

TEST(RowEncoderProperty, RandomRowsDecodeBackAndMatchTheReference) {
    std::mt19937 random(20261222);
    for (int n = 0; n < 3000; ++n) {
        size_t length = n % 100 == 0 ? 40000 + random() % 30000 : random() % 700;
        const Bytes row = RandomRow(random, length);
        const bool invert = random() % 2 == 1;
        const Bytes reference = wpgtest::ReferenceEncodeRow(row, invert);
        const Encoded encoded = ModuleEncode(row, invert);
        ASSERT_EQ(encoded.result, 1);
        ASSERT_EQ(encoded.packets, reference) << "case " << n << ", length " << length;
        CheckPackets(row, invert, reference);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "case " << n;
            return;
        }
    }
}

// A packet may be split between two loads of the buffer at any byte, and a row whose last
// byte fills the buffer flushes at once; the bytes of the file do not change, whether the
// row starts where the buffer has room for it or not.
TEST(RowEncoderProperty, EveryStartOffsetNearTheEndOfTheBuffer) {
    std::mt19937 random(7);
    std::vector<Bytes> rows = {
        Concat({Repeat(0x11, 130), Ascending(0x20, 140), Hex("05 05"), Ascending(0x40, 3)}),
        RandomRow(random, 600), RandomRow(random, 300), Hex("09 09 07"),
    };
    for (const Bytes& row : rows) {
        const Bytes reference = wpgtest::ReferenceEncodeRow(row, true);
        // Far enough back that the row also starts where the buffer holds its worst case.
        for (uint32_t back = 1; back <= 1200; ++back) {
            const uint32_t start = OUTPUT_BUFFER_SIZE - back;
            const Encoded encoded = ModuleEncode(row, true, start);
            ASSERT_EQ(encoded.result, 1);
            ASSERT_EQ(encoded.packets, reference) << "start " << start;
            const bool crosses = start + reference.size() >= OUTPUT_BUFFER_SIZE;
            ASSERT_EQ(encoded.writes, crosses ? 1 : 0) << "start " << start;
            ASSERT_EQ(encoded.position, (start + reference.size()) % OUTPUT_BUFFER_SIZE);
        }
    }
}

TEST(RowEncoderFlush, ShortFlushStopsAtOnce) {
    // 40000 bytes of noise need a flush after 32768; the kernel takes 32767 of them.
    std::mt19937 random(3);
    Bytes row(40000);
    for (uint8_t& byte : row) byte = (uint8_t)random();
    testkernel::Reset();
    testkernel::LimitWrites(32767);
    const int32_t handle = KernelOpen("enc.bin", KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE);
    Bytes buffer(OUTPUT_BUFFER_SIZE);
    OutputBuffer out = {handle, buffer.data(), 0, 0};
    EXPECT_EQ(EncodeRow(&out, row.data(), (int32_t)row.size(), 0), 0);
    EXPECT_EQ(testkernel::Count(Op::Write), 1);
    EXPECT_EQ(testkernel::FileSize("enc.bin"), 32767u);
    const Bytes reference = wpgtest::ReferenceEncodeRow(row, false);
    EXPECT_EQ(testkernel::File("enc.bin"), Bytes(reference.begin(), reference.begin() + 32767));
}

}  // namespace
