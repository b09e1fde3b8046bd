#include "drawing/byte_cursor.h"

#include "gtest/gtest.h"
#include "tests/support/hex_bytes.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Hex;

// The records' 1, 3 or 5 byte field, with what it reads and how many bytes it takes.
struct VariableCase {
    const char* bytes;
    uint32_t value;
    size_t taken;
    bool ok;
};

TEST(ByteCursor, VariableLengthFieldTakesOneThreeOrFiveBytes) {
    const VariableCase cases[] = {
        {"00", 0, 1, true},
        {"FE", 0xFE, 1, true},
        {"FF 00 01", 0x100, 3, true},
        {"FF FF 7F", 0x7FFF, 3, true},
        {"FF 01 80 34 12", 0x11234, 5, true},
        {"FF FF FF FF FF", 0x7FFFFFFF, 5, true},
        {"FF 01", 0, 2, false},        // cut inside the word
        {"FF 00 80 12", 0, 4, false},  // cut inside the low word
        {"", 0, 0, false},
    };
    for (const VariableCase& c : cases) {
        const Bytes bytes = Hex(c.bytes);
        ByteCursor cursor = MakeCursor(bytes.data(), bytes.size());
        const uint32_t value = CursorVariable(&cursor);
        EXPECT_EQ(cursor.ok, c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.bytes;
            EXPECT_EQ(cursor.pos, c.taken) << c.bytes;
        }
    }
}

TEST(ByteCursor, ReadsLittleEndianAndFailsForGoodPastTheEnd) {
    const Bytes bytes = Hex("01 02 03 04 05 06 07");
    ByteCursor c = MakeCursor(bytes.data(), bytes.size());
    EXPECT_EQ(CursorU16(&c), 0x0201);
    EXPECT_EQ(CursorU32(&c), 0x06050403u);
    EXPECT_EQ(CursorU16(&c), 0);  // one byte left
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(CursorU8(&c), 0);   // stays failed though a byte was left
    EXPECT_EQ(c.pos, bytes.size());
}

TEST(ByteCursor, SubCursorSpansExactlyItsBytes) {
    const Bytes bytes = Hex("AA BB CC DD");
    ByteCursor c = MakeCursor(bytes.data(), bytes.size());
    CursorSkip(&c, 1);
    ByteCursor sub = CursorSub(&c, 2);
    EXPECT_EQ(CursorU16(&sub), 0xCCBB);
    EXPECT_EQ(CursorU8(&sub), 0);
    EXPECT_FALSE(sub.ok);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(CursorU8(&c), 0xDD);
    ByteCursor past = CursorSub(&c, 1);
    EXPECT_FALSE(past.ok);
    EXPECT_FALSE(c.ok);
}

}  // namespace
