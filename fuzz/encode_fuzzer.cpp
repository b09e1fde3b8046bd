// The row encoder on arbitrary rows against its byte-at-a-time definition, with the output
// buffer already filled to a chosen position and a write failing where the input says; the
// packets are then decoded by the reference decoder and by fltLoad.
#include <stdlib.h>
#include <string.h>

#include "modules/common/block_alloc.h"
#include "wpgfilter/exports.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "fuzz/harness.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/reference_encoder.h"
#include "tests/support/wpg_builder.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg1/output_buffer.h"
#include "modules/wpg1/row_encoder.h"

namespace {

// The rows fltLoad delivers, each compared as it comes with the row encoded.
struct Delivered {
    const wpgtest::Bytes* row = nullptr;
    uint8_t mask = 0;  // 0xFF when the row was encoded inverted
    int count = 0;
    bool differs = false;
};
Delivered delivered;

int32_t WPG_CALL CompareRow(HostValue, BitmapDescriptor*, const uint8_t* row, int32_t, int32_t,
                            int32_t, HostValue) {
    ++delivered.count;
    const wpgtest::Bytes& expected = *delivered.row;
    for (size_t i = 0; i < expected.size(); ++i) {
        if ((uint8_t)(row[i] ^ delivered.mask) != expected[i]) delivered.differs = true;
    }
    return 1;
}

// What the output buffer holds before the rows: byte i is i * 7.
const uint8_t* Filling() {
    static uint8_t bytes[OUTPUT_BUFFER_SIZE];
    static bool made = false;
    for (uint32_t i = 0; !made && i < OUTPUT_BUFFER_SIZE; ++i) bytes[i] = (uint8_t)(i * 7);
    made = true;
    return bytes;
}

// Encodes the row from a block of exactly stride bytes, so a read past it is caught.
int Encode(OutputBuffer* out, const wpgtest::Bytes& row, int invert) {
    uint8_t* exact = (uint8_t*)malloc(row.size() > 0 ? row.size() : 1);
    if (!row.empty()) memcpy(exact, row.data(), row.size());
    int ok = EncodeRow(out, exact, (int32_t)row.size(), invert);
    free(exact);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run([] { delivered = Delivered(); });
    wpgfuzz::Tail tail(data, size);
    const uint8_t flags = tail.Byte();
    const uint16_t start = tail.Word();
    const uint16_t second_length = tail.Word();
    const uint8_t fault = tail.Byte();
    wpgtest::Bytes row = tail.Rest();
    if (row.size() > 0xFFFF) row.resize(0xFFFF);
    const int invert = flags & 1;
    // A second row, a stretch of the first, follows it in the same buffer.
    const wpgtest::Bytes second(row.begin(), row.begin() + (row.empty() ? 0 : second_length % (row.size() + 1)));

    const int32_t handle = KernelOpen("rows.out", KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE);
    WPG_REQUIRE(handle != -1);
    uint8_t* bytes = (uint8_t*)AllocBlock(OUTPUT_BUFFER_SIZE);
    WPG_REQUIRE(bytes != nullptr);
    const uint32_t position = (flags & 2) ? OUTPUT_BUFFER_SIZE - 1 - (start & 0xFF) : start % OUTPUT_BUFFER_SIZE;
    memcpy(bytes, Filling(), position);
    wpgtest::Bytes expected(Filling(), Filling() + position);
    if (fault & 0x80) testkernel::FailNth(testkernel::Op::Write, (fault & 3) + 1);

    OutputBuffer out = {handle, bytes, position, 0};
    const wpgtest::Bytes first_packets = wpgtest::ReferenceEncodeRow(row, invert != 0);
    const wpgtest::Bytes second_packets = wpgtest::ReferenceEncodeRow(second, invert != 0);
    expected.insert(expected.end(), first_packets.begin(), first_packets.end());
    expected.insert(expected.end(), second_packets.begin(), second_packets.end());

    int ok = Encode(&out, row, invert) && Encode(&out, second, invert);
    wpgfuzz::Note("encode: %zu + %zu bytes from position %u, invert %d, fault %d: %d",
                  row.size(), second.size(), position, invert, fault, ok);
    if (ok) {
        WPG_REQUIRE(out.position < OUTPUT_BUFFER_SIZE);
        testkernel::FailNth(testkernel::Op::Write, 0);  // the final write is the test's own
        WPG_REQUIRE(KernelWrite(handle, bytes, out.position) == (int32_t)out.position);
    }
    KernelFree(bytes);
    KernelClose(handle);
    wpgfuzz::RequireReleased("EncodeRow");

    const wpgtest::Bytes file = testkernel::File("rows.out");
    if (ok) {
        WPG_REQUIRE(file == expected);
        // Only whole loads are written while rows are packed.
        WPG_REQUIRE(out.flushed % OUTPUT_BUFFER_SIZE == 0 && out.flushed + out.position == expected.size());
    } else {
        // A flush came short: the failure was injected, and the file is a prefix of the stream.
        WPG_REQUIRE(fault & 0x80);
        WPG_REQUIRE(file.size() < expected.size() &&
                    std::equal(file.begin(), file.end(), expected.begin()));
        return 0;
    }

    // The reference decoder gives the rows back, complemented when invert was set.
    const uint8_t mask = invert ? 0xFF : 0x00;
    auto plain = [mask](wpgtest::Bytes bytes) {
        for (uint8_t& byte : bytes) byte ^= mask;
        return bytes;
    };
    size_t used = 0;
    wpgtest::Bytes decoded;
    if (!row.empty()) {
        WPG_REQUIRE(wpgtest::ReferenceDecodeRow(first_packets, &used, row.size(), &decoded));
        WPG_REQUIRE(used == first_packets.size() && plain(decoded) == row);
    } else {
        WPG_REQUIRE(first_packets.empty());
    }

    // fltLoad decodes the same packets: the row, then the row again, as an 8-bit image.
    if (row.empty()) return 0;
    wpgtest::Bytes packets = wpgtest::Concat({first_packets, first_packets});
    wpgtest::WpgBuilder builder;
    builder.Start((uint16_t)row.size(), 2).Bitmap((uint16_t)row.size(), 2, 8, 0, 0, packets).End();
    wpgfuzz::Fresh();
    testkernel::PutFile("in.wpg", builder.bytes);
    BitmapDescriptor target;
    memset(&target, 0, sizeof target);
    target.Width = (int32_t)row.size();
    target.Height = 2;
    target.BitsPerPixel = 8;
    delivered.row = &row;
    delivered.mask = mask;
    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = "in.wpg";
    request.Bitmap = &target;
    request.RowCallback = CompareRow;
    request.ReadBufferSize = 1 + (flags >> 2) * 37;
    WPG_REQUIRE(fltLoad(&request) == RESULT_SUCCESS);
    wpgfuzz::RequireReleased("fltLoad of encoded rows");
    WPG_REQUIRE(delivered.count == 2 && !delivered.differs);
    return 0;
}
