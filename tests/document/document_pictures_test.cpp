// The pictures inside documents: WordPerfect 6 and 5 packets, WPG files inside streams, OLE
// compound files through libgsf, and every way a damaged copy keeps what it can.
#include "platform/document/document_pictures.h"

#include <gtest/gtest.h>

#include "tests/support/document_builder.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Hex;

const uint8_t kWp6Graphics = 0x6F;
const uint8_t kWp5Graphics = 0x08;

DocumentPictures Read(const Bytes& bytes) { return ReadDocumentPictures(bytes.data(), bytes.size()); }

Bytes Cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// What a test expects of one picture: its place, and its bytes or that it has none.
struct Expected {
    std::string where;
    Bytes bytes;  // empty: not taken
};

void ExpectPictures(const DocumentPictures& found, const std::vector<Expected>& expected) {
    ASSERT_EQ(found.pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DocumentPicture& picture = found.pictures[i];
        SCOPED_TRACE(picture.where);
        EXPECT_EQ(picture.number, (int)i + 1);
        EXPECT_EQ(picture.where, expected[i].where);
        EXPECT_EQ(picture.bytes, expected[i].bytes);
        EXPECT_EQ(picture.problem.empty(), !expected[i].bytes.empty()) << picture.problem;
    }
}

TEST(WordPerfect6, GraphicsPacketsInIndexOrderAmongOthers) {
    // The last packet is of another type, but its data is a WPG file.
    const Bytes one = wpgtest::SmallWpg2(40, false), two = wpgtest::SmallWpg2(300, true), three = wpgtest::SmallWpg1(9);
    const Bytes document = wpgtest::Wp6Document({{0x55, Hex("30 00 E4 1B")}, {kWp6Graphics, one}, {0x25, Hex("01 00")},
                                                 {kWp6Graphics, two}, {0x70, three}});
    const DocumentPictures found = Read(document);
    EXPECT_TRUE(found.problems.empty());
    ExpectPictures(found, {{"packet 2", one}, {"packet 4", two}, {"packet 5", three}});
    EXPECT_EQ(found.pictures[0].version, 2);
    EXPECT_TRUE(found.pictures[0].warning.empty());
}

TEST(WordPerfect6, DamagedCopiesKeepEveryPictureTheyHold) {
    const Bytes one = wpgtest::SmallWpg2(40, false), two = wpgtest::SmallWpg2(60, false);
    const Bytes document = wpgtest::Wp6Document({{kWp6Graphics, one}, {kWp6Graphics, two}});
    const size_t index_end = 16 + 14 * 3;
    // Cut inside the second picture: the first is kept, the second is one line.
    DocumentPictures found = Read(Cut(document, document.size() - 10));
    ExpectPictures(found, {{"packet 1", one}, {"packet 2", {}}});
    EXPECT_NE(found.pictures[1].problem.find("reach past the end of the document"), std::string::npos);
    // Cut inside the index: the entries still there are read, the lost ones are one line.
    found = Read(Cut(document, index_end - 3));
    EXPECT_EQ(found.problems.size(), 1u);
    ExpectPictures(found, {{"packet 1", {}}});
    // The index pointer past the end: one line, no picture.
    Bytes pointer = document;
    pointer[14] = 0xFF;
    found = Read(pointer);
    EXPECT_EQ(found.problems.size(), 1u);
    EXPECT_TRUE(found.pictures.empty());
    // A graphics packet that is no WPG picture, and one whose records are cut short.
    Bytes corrupt = document;
    corrupt[index_end] = 0x00;
    corrupt[index_end + one.size() + one.size() / 2] = 0xFF;  // a length field of FF FF FF
    corrupt[index_end + one.size() + one.size() / 2 + 1] = 0xFF;
    corrupt[index_end + one.size() + one.size() / 2 + 2] = 0x7F;
    found = Read(corrupt);
    ExpectPictures(found, {{"packet 1", {}}, {"packet 2", Bytes(corrupt.begin() + index_end + one.size(), corrupt.end())}});
    EXPECT_EQ(found.pictures[0].problem, "its bytes are no WPG picture");
    EXPECT_FALSE(found.pictures[1].warning.empty());
}

TEST(WordPerfect6, APacketWithBytesBeforeItsPictureGivesThePicture) {
    const Bytes picture = wpgtest::SmallWpg2(30, true);
    const Bytes document = wpgtest::Wp6Document({{kWp6Graphics, wpgtest::Concat({Hex("01 00 00 00"), picture, Hex("00")})}});
    ExpectPictures(Read(document), {{"packet 1, byte 4", picture}});
}

TEST(WordPerfect5, GraphicsPacketHoldsPicturesOneAfterAnother) {
    const Bytes one = wpgtest::SmallWpg1(20), two = wpgtest::SmallWpg1(500);
    const Bytes document = wpgtest::Wp5Document({{0x01, Hex("00 00")}, {kWp5Graphics, wpgtest::Wp5GraphicsPacket({one, two})}});
    DocumentPictures found = Read(document);
    EXPECT_TRUE(found.problems.empty());
    ExpectPictures(found, {{"packet 2 picture 1", one}, {"packet 2 picture 2", two}});
    EXPECT_EQ(found.pictures[1].version, 1);
    // The last picture cut: the first stays.
    found = Read(Cut(document, document.size() - 1));
    ExpectPictures(found, {{"packet 2 picture 1", one}, {"packet 2 picture 2", {}}});
}

TEST(WordPerfect5, AnIndexChainThatLinksBackEnds) {
    Bytes document = wpgtest::Wp5Document({{kWp5Graphics, wpgtest::Wp5GraphicsPacket({wpgtest::SmallWpg1(8)})}});
    document[22] = 0x10;  // the block's next block: itself
    const DocumentPictures found = Read(document);
    EXPECT_EQ(found.pictures.size(), 1u);
    ASSERT_EQ(found.problems.size(), 1u);
    EXPECT_NE(found.problems[0].find("links back"), std::string::npos);
}

TEST(Streams, PicturesStoredWholeAreFoundBySizeOrEndRecord) {
    // A presentation's stream: its own WordPerfect header, then pictures between other bytes.
    const Bytes sized = wpgtest::SmallWpg2(100, true), unsized = wpgtest::SmallWpg2(30, false),
                old = wpgtest::SmallWpg1(12);
    const Bytes head = Hex("FF 57 50 43 1A 00 00 00 0F 0F 02 00 00 00 00 00 FF 57 50 43");
    const Bytes stream = wpgtest::Concat({head, sized, Hex("00 01 FF FF"), unsized, old, Hex("00 00")});
    const Bytes file = wpgtest::OleFile({{"PerfectOffice_MAIN", stream}});
    DocumentPictures found = Read(file);
    EXPECT_TRUE(found.problems.empty());
    const std::string at = "stream PerfectOffice_MAIN, byte ";
    ExpectPictures(found, {{at + "20", sized}, {at + std::to_string(24 + sized.size()), unsized},
                           {at + std::to_string(24 + sized.size() + unsized.size()), old}});
    // The same stream as a presentation file of its own, cut inside its last picture.
    found = Read(Cut(stream, stream.size() - 4));
    ExpectPictures(found, {{"byte 20", sized}, {"byte " + std::to_string(24 + sized.size()), unsized},
                           {"byte " + std::to_string(24 + sized.size() + unsized.size()), {}}});
}

TEST(CompoundFiles, EveryStreamOfEveryStorageInOrder) {
    const Bytes inner = wpgtest::SmallWpg1(40), packet = wpgtest::SmallWpg2(20, false);
    const Bytes file = wpgtest::OleFile({{"Alone", inner},
                                         {"Text", wpgtest::Wp6Document({{kWp6Graphics, packet}})},
                                         {"Storage/Nothing", Hex("00 01 02 03")}});
    const DocumentPictures found = Read(file);
    EXPECT_TRUE(found.problems.empty());
    // In the directory's order, which puts shorter names first.
    ExpectPictures(found, {{"stream Text, packet 1", packet}, {"stream Alone, byte 0", inner}});
}

TEST(CompoundFiles, CutFilesNeverGiveOtherBytesAndSayWhyInOneLineEach) {
    const Bytes picture = wpgtest::SmallWpg2(9000, true);
    const Bytes file = wpgtest::OleFile({{"Main", picture}});
    for (size_t size : {file.size() - 512, file.size() / 2, (size_t)600, (size_t)40}) {
        SCOPED_TRACE(size);
        const DocumentPictures found = Read(Cut(file, size));
        EXPECT_FALSE(found.problems.empty() && found.pictures.empty()) << "a cut file said nothing";
        for (const std::string& line : found.problems) EXPECT_EQ(line.find('\n'), std::string::npos);
        for (const DocumentPicture& taken : found.pictures) {
            if (taken.problem.empty()) {
                EXPECT_EQ(taken.bytes, picture);
            }
        }
    }
}

TEST(Kinds, WpgFilesAndOtherBytesAreNoDocuments) {
    EXPECT_EQ(KindOfDocument(nullptr, 0), DOCUMENT_NONE);
    const Bytes wpg = wpgtest::SmallWpg2(4, true);
    EXPECT_EQ(KindOfDocument(wpg.data(), wpg.size()), DOCUMENT_NONE);
    const Bytes text = wpgtest::Wp6Document({});
    EXPECT_EQ(KindOfDocument(text.data(), text.size()), DOCUMENT_WORDPERFECT);
    EXPECT_TRUE(Read(text).pictures.empty());
    const Bytes ole = Hex("D0 CF 11 E0 A1 B1 1A E1 00 00");
    EXPECT_EQ(KindOfDocument(ole.data(), ole.size()), DOCUMENT_OLE);
    EXPECT_EQ(Read(ole).problems.size(), 1u);
}

}  // namespace
