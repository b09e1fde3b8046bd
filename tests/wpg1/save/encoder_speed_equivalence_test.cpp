// The encoder's direct path (whole rows read off masks of equal neighbours, 64 positions at a
// time, with 8- and 16-byte stores) against the byte-at-a-time rule: stretches and runs of
// every length around the mask's 64 positions, the 16-byte literal store, the 125-byte
// literal and 126-copy run limits, at every phase in the row, with and without the invert
// flag, on the direct path and on the appending path near the buffer's end. Each row lies
// against an unreadable page where the system has one, so a read past its last byte faults.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <random>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "wpgfilter/kernel_services.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/reference_encoder.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg1/row_encoder.h"

namespace {

using wpgtest::Bytes;
using wpgtest::ToHex;

// A copy of the row whose last byte is the last readable byte before a guard page.
class GuardedRow {
  public:
    explicit GuardedRow(const Bytes& row) {
#if defined(__unix__)
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        span_ = (row.size() + page_ - 1) / page_ * page_ + page_;
        void* block = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) abort();
        base_ = (uint8_t*)block;
        mprotect(base_ + span_ - page_, page_, PROT_NONE);
        bytes_ = base_ + span_ - page_ - row.size();
#else
        owned_.reset(new uint8_t[row.size() + 1]);
        bytes_ = owned_.get();
#endif
        if (!row.empty()) memcpy(bytes_, row.data(), row.size());
    }
    ~GuardedRow() {
#if defined(__unix__)
        munmap(base_, span_);
#endif
    }
    const uint8_t* bytes() const { return bytes_; }

  private:
    uint8_t* bytes_ = nullptr;
#if defined(__unix__)
    uint8_t* base_ = nullptr;
    size_t page_ = 0, span_ = 0;
#else
    std::unique_ptr<uint8_t[]> owned_;
#endif
};

// The packets the module appends from output position start (flushed loads included).
Bytes ModulePackets(const Bytes& row, bool invert, uint32_t start) {
    testkernel::Reset();
    testkernel::SetLogging(false);
    const int32_t handle = KernelOpen("eq.bin", KERNEL_OPEN_READ_WRITE_CREATE, KERNEL_PERMISSION_WRITE);
    Bytes buffer(OUTPUT_BUFFER_SIZE, 0xCC);
    const GuardedRow guarded(row);
    OutputBuffer out = {handle, buffer.data(), start, 0};
    EXPECT_EQ(EncodeRow(&out, guarded.bytes(), (int32_t)row.size(), invert ? 1 : 0), 1);
    Bytes all = testkernel::File("eq.bin");
    all.insert(all.end(), buffer.begin(), buffer.begin() + out.position);
    return Bytes(all.begin() + start, all.end());
}

// Lengths at the edges the direct path has: 8- and 16-byte stores, the 64-position mask,
// the nine bytes that begin a long run, the literal and run limits.
const uint32_t kEdgeLengths[] = {1,  2,  3,  7,  8,  9,  10, 15,  16,  17,  31,  32,  33,
                                 62, 63, 64, 65, 66, 124, 125, 126, 127, 128, 129, 251, 252};

// Alternating stretches: a run of the given length, or a literal stretch (no two equal
// neighbours) of it, each value different from the byte before it.
Bytes EdgeRow(std::mt19937& random, uint32_t pieces) {
    Bytes row;
    for (uint32_t n = 0; n < pieces; ++n) {
        const uint32_t length = kEdgeLengths[random() % (sizeof kEdgeLengths / sizeof kEdgeLengths[0])];
        const bool run = random() % 2 == 0;
        for (uint32_t k = 0; k < length; ++k) {
            uint8_t value = (uint8_t)random();
            if (run && k > 0) value = row.back();
            if (!run || k == 0) {
                while (!row.empty() && value == row.back()) value = (uint8_t)random();
            }
            row.push_back(value);
        }
    }
    return row;
}

TEST(EncoderSpeedEquivalence, EdgeLengthsAtEveryPhase) {
    std::mt19937 random(64);
    for (int n = 0; n < 2500; ++n) {
        Bytes row = EdgeRow(random, 1 + n % 7);
        // A prefix of 0 to 70 bytes moves every stretch to another phase of the mask.
        const uint32_t shift = (uint32_t)(random() % 71);
        Bytes prefix = EdgeRow(random, 3);
        prefix.resize(shift < prefix.size() ? shift : prefix.size());
        row.insert(row.begin(), prefix.begin(), prefix.end());
        const bool invert = n % 3 == 0;
        const Bytes reference = wpgtest::ReferenceEncodeRow(row, invert);
        ASSERT_EQ(ToHex(ModulePackets(row, invert, 0)), ToHex(reference))
            << "case " << n << ", stride " << row.size();
    }
}

TEST(EncoderSpeedEquivalence, EveryShortStride) {
    // Every row of up to 4 bytes over three values, and short rows of two values.
    for (uint32_t stride = 1; stride <= 4; ++stride) {
        uint32_t combinations = 1;
        for (uint32_t k = 0; k < stride; ++k) combinations *= 3;
        for (uint32_t code = 0; code < combinations; ++code) {
            Bytes row;
            for (uint32_t k = 0, c = code; k < stride; ++k, c /= 3) row.push_back((uint8_t)(0xFD + c % 3));
            ASSERT_EQ(ToHex(ModulePackets(row, false, 0)), ToHex(wpgtest::ReferenceEncodeRow(row, false)));
        }
    }
    std::mt19937 random(5);
    for (uint32_t stride = 5; stride <= 200; ++stride) {
        for (int n = 0; n < 20; ++n) {
            Bytes row(stride);
            for (uint8_t& byte : row) byte = (uint8_t)(random() % 2);
            ASSERT_EQ(ToHex(ModulePackets(row, true, 0)), ToHex(wpgtest::ReferenceEncodeRow(row, true)))
                << "stride " << stride;
        }
    }
}

TEST(EncoderSpeedEquivalence, DirectAndAppendingPathsAgree) {
    // A row takes the direct path only while the buffer has room for its worst case; from
    // start positions on both sides of that point the packets are the same.
    std::mt19937 random(9);
    for (int n = 0; n < 40; ++n) {
        const Bytes row = EdgeRow(random, 12);
        const Bytes reference = wpgtest::ReferenceEncodeRow(row, n % 2 == 1);
        const uint32_t worst = (uint32_t)row.size() * 4 / 3 + 40;
        for (uint32_t start : {0u, OUTPUT_BUFFER_SIZE - worst - 8, OUTPUT_BUFFER_SIZE - worst + 8,
                               OUTPUT_BUFFER_SIZE - (uint32_t)reference.size(), OUTPUT_BUFFER_SIZE - 1u}) {
            ASSERT_EQ(ToHex(ModulePackets(row, n % 2 == 1, start)), ToHex(reference))
                << "case " << n << ", start " << start;
        }
    }
    // Rows too short for a mask go straight to their last literal stretch, which near the end
    // is left to the appends.
    for (const Bytes& row : {wpgtest::Hex("07"), wpgtest::Hex("07 07"), wpgtest::Hex("07 08")}) {
        for (uint32_t start = OUTPUT_BUFFER_SIZE - 40; start < OUTPUT_BUFFER_SIZE; ++start) {
            ASSERT_EQ(ToHex(ModulePackets(row, true, start)), ToHex(wpgtest::ReferenceEncodeRow(row, true)))
                << ToHex(row) << " from " << start;
        }
    }
}

}  // namespace
