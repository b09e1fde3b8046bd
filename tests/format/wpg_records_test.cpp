// The record walk over byte spans, file by file as hex tables: what each kind of file is, each
// length field form, and every way a span ends inside the framing. The same bytes cut at every
// length never read past the span (the sanitizers watch) and never reach a later verdict.
#include <gtest/gtest.h>

#include <string>

#include "format/wpg_records.h"
#include "tests/support/hex_bytes.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Hex;

const char kV1Header[] = "FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00 ";
const char kV2Header[] = "FF 57 50 43 10 00 00 00 01 16 02 00 00 00 00 00 ";

struct Case {
    const char* what;
    std::string hex;
    WpgStep step;
    uint32_t records;
    uint8_t depth_code;
};

TEST(WpgRecordWalk, FilesAsTheirRecordsTellThem) {
    const Case cases[] = {
        // version 1: type, length, payload
        {"start, end", std::string(kV1Header) + "0F 06 01 00 00 00 00 00  10 00", WPG_STEP_END, 1, 0},
        {"start, bitmap", std::string(kV1Header) + "0F 02 01 00  0B 0A 01 00 01 00 08 00 00 00 00 00", WPG_STEP_BITMAP, 1, 0},
        {"placed bitmap", std::string(kV1Header) + "14 03 00 00 00", WPG_STEP_BITMAP, 0, 0},
        {"medium length", std::string(kV1Header) + "0F FF 03 00 AA BB CC  10 00", WPG_STEP_END, 1, 0},
        {"long length", std::string(kV1Header) + "0F FF 00 80 02 00 AA BB  0B 00", WPG_STEP_BITMAP, 1, 0},
        {"ends after a whole record", std::string(kV1Header) + "0F 02 01 00", WPG_STEP_END, 1, 0},
        {"length past the end", std::string(kV1Header) + "0F 02 01 00  0C 7F 00", WPG_STEP_END, 2, 0},
        {"cut in a length field", std::string(kV1Header) + "0F FF 03", WPG_STEP_SHORT, 0, 0},
        {"no records", std::string(kV1Header), WPG_STEP_SHORT, 0, 0},
        // version 2: class, type, extension, length, payload
        {"v2 start, end", std::string(kV2Header) + "16 01 00 02 AA BB  10 02 00 00", WPG_STEP_END, 1, 0},
        {"v2 bitmap data, 8 bits", std::string(kV2Header) + "16 0E 00 06 04 00 02 00 04 00", WPG_STEP_BITMAP, 0, 4},
        {"v2 bitmap data, 24 bits", std::string(kV2Header) + "16 0E 00 06 04 00 02 00 06 00", WPG_STEP_BITMAP, 0, 6},
        {"v2 bitmap data shorter than its fields", std::string(kV2Header) + "16 0E 00 05 04 00 02 00 06", WPG_STEP_SHORT, 0, 0},
        {"v2 extension field", std::string(kV2Header) + "16 01 FF 01 00 01 AA  10 02 00 00", WPG_STEP_END, 1, 0},
        {"v2 first record past the header", "FF 57 50 43 14 00 00 00 01 16 02 00 00 00 00 00  EE EE EE EE  16 02 00 00",
         WPG_STEP_END, 0, 0},
        // what no walk starts on
        {"other version", "FF 57 50 43 10 00 00 00 01 16 03 00 00 00 00 00  10 00", WPG_STEP_SHORT, 0, 0},
        {"v2 first record inside the header", "FF 57 50 43 08 00 00 00 01 16 02 00 00 00 00 00  10 02 00 00",
         WPG_STEP_SHORT, 0, 0},
        {"header cut short", "FF 57 50 43 10 00 00", WPG_STEP_SHORT, 0, 0},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Hex(c.hex);
        WpgWalk walk;
        EXPECT_EQ(WalkWpgBytes(bytes.data(), bytes.size(), &walk), c.step) << c.what;
        EXPECT_EQ(walk.records, c.records) << c.what;
        EXPECT_EQ(walk.depth_code, c.depth_code) << c.what;
        // Every shorter span stops where this one did or sooner, and never finds a bitmap the
        // whole file does not have.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            const Bytes head(bytes.begin(), bytes.begin() + (long)cut);
            WpgWalk partial;
            const WpgStep step = WalkWpgBytes(head.data(), head.size(), &partial);
            EXPECT_LE(partial.records, walk.records) << c.what << ", cut at " << cut;
            if (c.step != WPG_STEP_BITMAP) {
                EXPECT_NE(step, WPG_STEP_BITMAP) << c.what << ", cut at " << cut;
            }
        }
    }
}

TEST(WpgHeader, SignatureVersionAndFirstRecord) {
    const struct {
        const char* hex;
        WpgSignature signature;
        bool complete;
        int version;
        uint64_t first_record;
    } cases[] = {
        {"D0 CF 11 E0 A1 B1 1A E1 00 00", WPG_SIGNATURE_OLE, false, 0, 0},
        {"89 50 4E 47 0D 0A 1A 0A", WPG_SIGNATURE_NONE, false, 0, 0},
        {"FF 57 50", WPG_SIGNATURE_NONE, false, 0, 0},
        {"FF 57 50 43 10 00", WPG_SIGNATURE_WPG, false, 0, 0},
        {"FF 57 50 43 99 00 00 00 01 16 01 00 00 00 00 00", WPG_SIGNATURE_WPG, true, 1, 16},
        {"FF 57 50 43 00 01 00 80 01 16 02 00 00 00 00 00", WPG_SIGNATURE_WPG, true, 2, 0x80000100u},
    };
    for (const auto& c : cases) {
        const Bytes bytes = Hex(c.hex);
        const WpgHeader header = ReadWpgHeader(bytes.data(), bytes.size());
        EXPECT_EQ(header.signature, c.signature) << c.hex;
        EXPECT_EQ(header.complete, c.complete) << c.hex;
        EXPECT_EQ(header.version, c.version) << c.hex;
        EXPECT_EQ(header.first_record, c.first_record) << c.hex;
    }
}

}  // namespace
