// Writes the extract target's seeds (fuzz_make_extract_seeds fuzz/corpus/extract): documents
// of each kind the reader takes, each holding small WPG pictures.
#include <stdio.h>

#include <string>

#include "tests/support/document_builder.h"

namespace {

void Write(const std::string& folder, const char* name, const wpgtest::Bytes& bytes) {
    const std::string path = folder + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    if (file != nullptr) fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_make_extract_seeds FOLDER\n");
        return 2;
    }
    using namespace wpgtest;
    const std::string folder = argv[1];
    const Bytes two = SmallWpg2(24, true), two_unsized = SmallWpg2(10, false), one = SmallWpg1(12);
    Write(folder, "wp6_two_packets", Wp6Document({{0x55, Hex("30 00 E4 1B")}, {0x6F, two}, {0x6F, two_unsized}}));
    Write(folder, "wp5_graphics_packet", Wp5Document({{0x01, Hex("00 00")}, {0x08, Wp5GraphicsPacket({one, one})}}));
    const Bytes main = Concat({Hex("FF 57 50 43 1A 00 00 00 0F 0F 02 00 00 00 00 00 00 01 FF FF"), two, one});
    Write(folder, "presentation_stream", main);
    Write(folder, "ole_presentation", OleFile({{"PerfectOffice_MAIN", main}, {"SlideShow/Main", Hex("00 01")}}));
    Write(folder, "ole_wpg_in_place", OleFile({{"Picture", one}}));
    Write(folder, "ole_document", OleFile({{"Text", Wp6Document({{0x6F, two}})}}));
    return 0;
}
