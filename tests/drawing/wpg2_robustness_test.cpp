// The shared WPG 2 drawings cut at every length and changed at every byte: the reader never
// crashes, never reads outside the bytes (under the sanitizers), keeps its model consistent,
// and holds no more than the input's size allows.
#include <algorithm>

#include "gtest/gtest.h"
#include "tests/drawing/drawing_test_files.h"

namespace {

using wpgtest::Bytes;

// The model's own promises: indices inside their arrays, groups balanced, sizes bounded.
void ExpectSound(const Drawing& d, size_t input, const std::string& where) {
    int depth = 0;
    for (const DrawObject& o : d.objects) {
        if (o.kind == OBJECT_GROUP_BEGIN) ++depth;
        if (o.kind == OBJECT_GROUP_END) --depth;
        ASSERT_GE(depth, 0) << where;
        ASSERT_LE((uint64_t)o.first_point + o.point_count, d.points.size()) << where;
        ASSERT_LE((uint64_t)o.first_verb + o.verb_count, d.verbs.size()) << where;
        ASSERT_LE((uint64_t)o.brush.first_stop + o.brush.stop_count, d.stops.size()) << where;
        ASSERT_LE((uint64_t)o.pen.first_dash + o.pen.dash_count, d.dashes.size()) << where;
        if (o.kind == OBJECT_BITMAP) {
            ASSERT_LT(o.bitmap, d.bitmaps.size()) << where;
            const DrawBitmap& b = d.bitmaps[o.bitmap];
            ASSERT_LE((uint64_t)b.record_offset + b.record_size, input) << where;
        }
    }
    ASSERT_EQ(depth, 0) << where;
    // Every object and point comes from bytes of its own.
    ASSERT_LE(d.objects.size(), input) << where;
    ASSERT_LE(d.points.size(), 4 * input) << where;
    ASSERT_LE(d.stops.size(), input) << where;
    ASSERT_LE(d.warnings.size(), 16u) << where;
}

void ReadAndCheck(const Bytes& bytes, const std::string& where) {
    Drawing d;
    std::string error;
    if (ReadDrawing(bytes.data(), bytes.size(), DrawingLimits(), &d, &error)) {
        ExpectSound(d, bytes.size(), where);
    } else {
        ASSERT_FALSE(error.empty()) << where;
    }
}

// Positions to try in a file: every one in its first KiB (the header, Start, the page settings
// and the first objects, where every record kind of the file is near), then a stride that keeps
// each file near 1500 tries, so that the whole run stays within a minute under the sanitizers.
std::vector<size_t> Positions(size_t size) {
    std::vector<size_t> at;
    const size_t dense = std::min<size_t>(size, 1024);
    for (size_t i = 0; i < dense; ++i) at.push_back(i);
    const size_t stride = size > dense ? std::max<size_t>(1, (size - dense) / 500) : 1;
    for (size_t i = dense; i < size; i += stride) at.push_back(i);
    return at;
}

TEST(Wpg2Robustness, EveryCutOfEverySharedDrawing) {
    const std::vector<std::string> paths = wpgtest::SharedWpg2Drawings();
    if (paths.empty()) GTEST_SKIP() << "no shared samples beside the tree";
    for (const std::string& path : paths) {
        const Bytes file = wpgtest::ReadFileBytes(path);
        for (size_t cut : Positions(file.size())) {
            const Bytes head(file.begin(), file.begin() + cut);
            ReadAndCheck(head, path + " cut at " + std::to_string(cut));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(Wpg2Robustness, EveryByteOfEverySharedDrawingChanged) {
    const std::vector<std::string> paths = wpgtest::SharedWpg2Drawings();
    if (paths.empty()) GTEST_SKIP() << "no shared samples beside the tree";
    for (const std::string& path : paths) {
        Bytes file = wpgtest::ReadFileBytes(path);
        for (size_t at : Positions(file.size())) {
            const uint8_t kept = file[at];
            // All bits flipped, and the byte that turns a length into a longer form.
            for (uint8_t value : {(uint8_t)~kept, (uint8_t)0xFF}) {
                if (value == kept) continue;
                file[at] = value;
                ReadAndCheck(file, path + " byte " + std::to_string(at) + " = " + std::to_string(value));
                if (HasFatalFailure()) return;
            }
            file[at] = kept;
        }
    }
}

// Records that claim more than the file holds, nested as deep as a file can make them.
TEST(Wpg2Robustness, DeepNestingAndHugeCountsStayBounded) {
    std::string records;
    for (int i = 0; i < 5000; ++i) records += "04 20 FF FF 7F 0C  20 00 01 00  00 00 00 00 64 00 64 00 ";
    records += "04 15 00 0E  20 80 01 00  FF FF  00 00 00 00  0A 00 00 00";
    const Bytes file = wpgtest::Wpg2File(records);
    Drawing d;
    std::string error;
    ASSERT_TRUE(ReadDrawing(file.data(), file.size(), DrawingLimits(), &d, &error)) << error;
    ExpectSound(d, file.size(), "deep groups");
    EXPECT_LE(d.objects.size(), 2 * DrawingLimits().max_depth + 1);
}

}  // namespace
