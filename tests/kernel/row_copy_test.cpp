// The kernel's row copier as a module calls it: rows land at their index in order only, bytes
// past row_bytes and rows outside the buffer are never written, and every call is counted.
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "wpgfilter/row_copy.h"

namespace {

int32_t Deliver(KernelRowCopy* copy, const uint8_t* row, int32_t index) {
    return KernelCopyRow((HostValue)copy, nullptr, row, ROW_FLAGS_ALWAYS, index, copy->rows, 0);
}

TEST(RowCopy, RowsLandAtTheirIndexInOrderAndNothingElseIsWritten) {
    // 3 rows of 2 bytes inside a guard byte each side; the module's rows are 4 bytes wide.
    std::vector<uint8_t> memory(1 + 3 * 2 + 1, 0xEE);
    KernelRowCopy copy = {memory.data() + 1, 2, 3, 0, 0};
    const uint8_t rows[][4] = {{0x10, 0x11, 0xF0, 0xF1}, {0x20, 0x21, 0xF2, 0xF3}, {0x30, 0x31, 0xF4, 0xF5}};
    // index delivered, row -> rows copied after it: out of order, outside, null, twice
    struct { int32_t index; const uint8_t* row; int32_t copied; } deliveries[] = {
        {1, rows[1], 0}, {-1, rows[0], 0}, {0, nullptr, 0}, {0, rows[0], 1}, {0, rows[2], 1},
        {2, rows[2], 1}, {1, rows[1], 2},
    };
    for (const auto& d : deliveries) {
        EXPECT_EQ(Deliver(&copy, d.row, d.index), 1) << d.index;
        EXPECT_EQ(copy.copied, d.copied) << d.index;
    }
    EXPECT_EQ(copy.delivered, 7);
    EXPECT_EQ(memory, (std::vector<uint8_t>{0xEE, 0x10, 0x11, 0x20, 0x21, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(Deliver(&copy, rows[2], 2), 1);
    EXPECT_EQ(Deliver(&copy, rows[2], 3), 1);  // past the buffer
    EXPECT_EQ(copy.copied, 3);
    EXPECT_EQ(memory, (std::vector<uint8_t>{0xEE, 0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0xEE}));
}

TEST(RowCopy, WithoutABufferOnlyCounts) {
    KernelRowCopy copy = {nullptr, 4, 0, 0, 0};
    const uint8_t row[4] = {1, 2, 3, 4};
    EXPECT_EQ(Deliver(&copy, row, 0), 1);
    EXPECT_EQ(copy.delivered, 1);
    EXPECT_EQ(copy.copied, 0);
    EXPECT_EQ(KernelCopyRow(0, nullptr, row, ROW_FLAGS_ALWAYS, 0, 1, 0), 1);  // no context at all
}

}  // namespace
