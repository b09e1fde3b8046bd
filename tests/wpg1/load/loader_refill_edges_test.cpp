// Paths of the loader the other tests leave aside: a refill whose KernelRead reports failure,
// and long packets running past the row buffer's end while whole packets sit in the buffer.
#include <gtest/gtest.h>

#include "wpgfilter/result_codes.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/loads_and_saves.h"
#include "tests/support/recording_host.h"
#include "tests/support/wpg_builder.h"
#include "tests/testkernel/test_kernel.h"

namespace {

using testkernel::Op;
using wpgtest::Hex;

// A refill whose KernelRead reports failure (-1) counts as the end of the row data: the rows
// already in the read buffer are delivered, the next row ends the load with -9.
TEST(LoaderRefillEdges, ReadReportingFailureEndsTheRowData) {
    wpgtest::ResetAll();
    // Three literal rows of 5 bytes each; a buffer of 5 refills right after each row's bytes.
    const wpgtest::Bytes file = wpgtest::WpgBuilder()
                                    .Bitmap(4, 3, 8, 0, 0, Hex("04 01 02 03 04 04 05 06 07 08 04 09 0A 0B 0C"))
                                    .End()
                                    .bytes;
    // Row 0's delivery takes the module's handle away, so the refill after row 1 gets -1.
    wpgtest::Host().row_result = [](int32_t row_index) {
        if (row_index == 0) {
            for (const testkernel::Call& call : testkernel::Log()) {
                if (call.op == Op::Open) testkernel::CloseForHost((int32_t)call.result);
            }
        }
        return 1;
    };
    wpgtest::LoadSetup setup;
    setup.read_buffer_size = 5;
    const wpgtest::LoadOutcome out = wpgtest::LoadFile(file, setup);
    EXPECT_EQ(out.result, RESULT_BAD_FILE);
    ASSERT_EQ(out.deliveries.size(), 2u);
    EXPECT_EQ(out.deliveries[1].row, Hex("05 06 07 08"));
    bool failed_read = false;
    for (const testkernel::Call& call : testkernel::Log()) failed_read |= call.op == Op::Read && call.result == -1;
    EXPECT_TRUE(failed_read);
    EXPECT_EQ(testkernel::LiveBlocks(), 0);
}

// A 1-bit file one pixel wide has a row buffer of 20 bytes. Its last row may run past the
// stride; a packet longer than the buffer fills it and drops the rest, also when surplus
// row data after it lets the block decoder take the packet.
TEST(LoaderRefillEdges, LongPacketOnTheLastRowStopsAtTheRowBuffer) {
    struct Case {
        const char* name;
        wpgtest::Bytes packets;
        wpgtest::Bytes row;  // the 20 bytes delivered
    };
    const Case cases[] = {
        {"white fill of 255", Hex("80 FF"), wpgtest::Repeat(0xFF, 20)},
        {"run of 100", Hex("E4 5A"), wpgtest::Repeat(0x5A, 20)},
        {"literal of 127", wpgtest::Concat({Hex("7F"), wpgtest::Ascending(1, 127)}), wpgtest::Ascending(1, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wpgtest::ResetAll();
        wpgtest::Host().row_bytes = 20;
        const wpgtest::Bytes file = wpgtest::WpgBuilder()
                                        .Bitmap(1, 1, 1, 0, 0, wpgtest::Concat({c.packets, wpgtest::Repeat(0x33, 300)}))
                                        .End()
                                        .bytes;
        wpgtest::LoadSetup setup;
        setup.target_depth = 1;
        setup.target_width = 1;
        const wpgtest::LoadOutcome out = wpgtest::LoadFile(file, setup);
        EXPECT_EQ(out.result, RESULT_SUCCESS);
        ASSERT_EQ(out.deliveries.size(), 1u);
        EXPECT_EQ(out.deliveries[0].row, c.row);
    }
}

}  // namespace
