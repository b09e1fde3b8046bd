// A flush that comes short on each kind of byte the encoder appends one at a time: the run
// header, the run's value byte and the literal header landing on the buffer's last byte.
#include <gtest/gtest.h>

#include "wpgfilter/kernel_services.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/reference_encoder.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg1/output_buffer.h"
#include "modules/wpg1/row_encoder.h"

namespace {

using testkernel::Op;
using wpgtest::Bytes;
using wpgtest::Hex;

struct ShortFlushCase {
    const char* name;
    Bytes row;
    uint32_t start;  // output position before the row
};

TEST(RowEncoderShortFlush, ShortFlushOnEachSingleByteAppend) {
    const ShortFlushCase cases[] = {
        {"run header is the buffer's last byte", Hex("07 07 07"), OUTPUT_BUFFER_SIZE - 1},
        {"run value is the buffer's last byte", Hex("07 07 07"), OUTPUT_BUFFER_SIZE - 2},
        {"literal header is the buffer's last byte", Hex("01 02 03"), OUTPUT_BUFFER_SIZE - 1},
        {"run header last, after a literal", Hex("01 02 09 09"), OUTPUT_BUFFER_SIZE - 4},
    };
    for (const ShortFlushCase& c : cases) {
        SCOPED_TRACE(c.name);
        testkernel::Reset();
        testkernel::LimitWrites(OUTPUT_BUFFER_SIZE - 1);
        const int32_t handle = KernelOpen("enc.bin", KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE);
        Bytes buffer(OUTPUT_BUFFER_SIZE, 0x11);
        OutputBuffer out = {handle, buffer.data(), c.start, 0};
        EXPECT_EQ(EncodeRow(&out, c.row.data(), (int32_t)c.row.size(), 0), 0);
        // One short write of the full buffer, nothing after it.
        EXPECT_EQ(testkernel::Count(Op::Write), 1);
        Bytes expected = wpgtest::Concat({Bytes(c.start, 0x11), wpgtest::ReferenceEncodeRow(c.row, false)});
        expected.resize(OUTPUT_BUFFER_SIZE - 1);
        EXPECT_EQ(testkernel::File("enc.bin"), expected);
    }
}

}  // namespace
