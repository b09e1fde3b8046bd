// The WPG file the drawing library builds for a drawing's placed bitmap: the header (records right after it),
// the records a bitmap needs before it, the bitmap's data record, an end record; as hex tables.
#include "platform/drawing/placed_bitmap.h"

#include <gtest/gtest.h>

#include "tests/support/hex_bytes.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Hex;

Bytes Built(const Bytes& file, int version, uint32_t record_offset, bool* ok, std::string* why) {
    DrawBitmap bitmap;
    bitmap.record_offset = record_offset;
    Bytes out;
    *ok = PlacedBitmapFile(file.data(), file.size(), version, bitmap, &out, why);
    return out;
}

const char kHeader1[] = "FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00";
// Version 2, its first record at 18 (two bytes of padding after the header).
const char kHeader2[] = "FF 57 50 43 12 00 00 00 01 16 02 00 00 00 00 00 AA BB";
const char kHeader2Moved[] = "FF 57 50 43 10 00 00 00 01 16 02 00 00 00 00 00";

TEST(PlacedBitmapFile, Version1KeepsStartAndColorMapsAndTheChosenBitmap) {
    const Bytes file = Hex(std::string(kHeader1) +
                           "0F 02 01 00"          // 16 start
                           "06 04 11 22 33 44"    // 20 polyline: left out
                           "0E 03 00 01 00"       // 26 color map: kept
                           "0B 02 AA AA"          // 31 first bitmap: not the one
                           "14 03 BB BB BB"       // 35 second bitmap (placed)
                           "0E 01 07"             // 40 color map after it: left out
                           "10 00");
    bool ok;
    std::string why;
    EXPECT_EQ(Built(file, 1, 35, &ok, &why),
              Hex(std::string(kHeader1) + "0F 02 01 00 0E 03 00 01 00 14 03 BB BB BB 10 00"));
    EXPECT_TRUE(ok);
    // The first bitmap at or after the offset: one inside the first record's span takes the next.
    EXPECT_EQ(Built(file, 1, 32, &ok, &why), Built(file, 1, 35, &ok, &why));
    EXPECT_EQ(Built(file, 1, 0, &ok, &why), Hex(std::string(kHeader1) + "0F 02 01 00 0E 03 00 01 00 0B 02 AA AA 10 00"));
}

TEST(PlacedBitmapFile, Version2KeepsPalettesAndTheLastPlacementBeforeItsData) {
    const Bytes file = Hex(std::string(kHeader2) +
                           "10 01 00 02 01 02"        // 18 start
                           "10 15 00 02 55 55"        // 24 polyline: left out
                           "10 1B 02 01 01"           // 30 an earlier placement: left out
                           "10 0C 00 02 CC CC"        // 35 palette: kept
                           "10 1B 02 01 02"           // 41 the placement of the data: kept
                           "10 0E 00 FF 03 00 DD DD DD"  // 46 bitmap data, a 3-byte length
                           "10 02 00 00");
    bool ok;
    std::string why;
    EXPECT_EQ(Built(file, 2, 41, &ok, &why),
              Hex(std::string(kHeader2Moved) +
                  "10 01 00 02 01 02 10 0C 00 02 CC CC 10 1B 02 01 02 10 0E 00 FF 03 00 DD DD DD 10 02 00 00"));
    EXPECT_TRUE(ok) << why;
}

TEST(PlacedBitmapFile, RecordsEndingBeforeTheBitmapAreRefused) {
    struct Case {
        int version;
        std::string bytes;
    } cases[] = {
        {1, std::string(kHeader1) + "0F 02 01 00 10 00 0B 02 AA AA"},  // the end comes first
        {1, std::string(kHeader1) + "0F 02 01 00 0B 05 AA AA"},        // the bitmap is cut short
        {2, std::string(kHeader2) + "10 01 00 02 01 02 10 0E 00 09 DD"},
        {2, "FF 57 50 43 FF FF 00 00 01 16 02 00 00 00 00 00"},          // first record past the end
        {1, "FF 57 50 43"},                                              // no header
    };
    for (const Case& c : cases) {
        bool ok = true;
        std::string why;
        Built(Hex(c.bytes), c.version, 0, &ok, &why);
        EXPECT_FALSE(ok) << c.bytes;
        EXPECT_FALSE(why.empty()) << c.bytes;
    }
}

}  // namespace
