// Writes WPG 2 fixtures into the folder given, each beside the module's decode of it as a PPM
// (red, green, blue of every pixel through the installed palette): every depth in both
// compressions, records before the bitmap, a second bitmap, no palette, and each run-length
// code. gm_compare_test.sh compares them with GraphicsMagick's. Left out, as GraphicsMagick
// reads them otherwise: palettes split over several records (it keeps only the last one's
// entries).
#include <stdio.h>

#include <string>

#include "tests/wpg2/wpg2_test_util.h"

using namespace wpgtest;
using namespace wpg2test;

namespace {

bool Write(const std::string& path, const Bytes& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

struct Fixture {
    std::string name;
    Bytes file;
};

Bytes WithCodes(uint16_t width, uint16_t height, uint8_t depth_code, const char* codes) {
    return Wpg2Builder().Start(width, height).Palette(0, MakeColors(256)).Bitmap(75, 75)
        .BitmapData(width, height, depth_code, 1, Hex(codes)).End().bytes;
}

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> fixtures;
    for (int bits : {1, 2, 4, 8}) {
        for (int compression : {0, 1}) {
            for (int width : {1, 13, 64}) {
                const std::string name = "depth" + std::to_string(bits) + (compression ? "_runs_" : "_plain_") + std::to_string(width);
                fixtures.push_back({name, PictureFile(MakePicture(width, 9, bits), compression)});
            }
        }
        fixtures.push_back({"depth" + std::to_string(bits) + "_no_palette", PictureFile(MakePicture(17, 5, bits), 1, false)});
    }
    const Picture picture = MakePicture(23, 7, 8);
    const Colors colors = MakeColors(256);
    fixtures.push_back({"records_before", Wpg2Builder().Start(23, 7).Record(0x35, Hex("00 00"), 0, 0, 0, 3)
                                              .Record(0x31, Hex("00 FF FF FF 00"), 0, 3, 3, 3).Record(0x0A, Bytes(400, 9))
                                              .Palette(0, colors).Bitmap(96, 96)
                                              .BitmapData(23, 7, 4, 1, RowData(picture, 1), 5).End().bytes});
    fixtures.push_back({"second_bitmap", Wpg2Builder().Palette(0, colors).Bitmap(75, 75).BitmapData(23, 7, 4, 0, RowData(picture, 0))
                                             .Palette(0, MakeColors(16)).Bitmap(50, 50)
                                             .BitmapData(5, 5, 3, 0, Bytes(15, 0x12)).End().bytes});
    fixtures.push_back({"code_element_size", WithCodes(6, 2, 4, "7D 03 80 01 02 03 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F")});
    fixtures.push_back({"code_xor", WithCodes(4, 2, 4, "03 01 02 03 04 00 10 7E 01 0F 0F 00 20")});
    fixtures.push_back({"code_xor_then_runs", WithCodes(4, 3, 4, "83 07 7E 00 05 FD 00 7F 00 FF 00 03 01 02 03 04")});
    // The XOR code is one byte; the codes after it, of any kind, XOR the row above to the row's end.
    fixtures.push_back({"code_xor_then_zeros", WithCodes(4, 3, 4, "03 01 02 03 04 7E 7F 03 7E 7F 01 81 0F")});
    fixtures.push_back({"code_xor_then_fills", WithCodes(4, 4, 4, "03 01 02 03 04 7E 81 10 FF 01 7E FD 03 7E 7D 02 80 01 02 81 03 04")});
    fixtures.push_back({"code_xor_mid_row", WithCodes(4, 2, 4, "03 01 02 03 04 01 10 20 7E 81 01")});
    fixtures.push_back({"code_xor_carry_over", WithCodes(4, 3, 4, "03 01 02 03 04 7E 04 01 02 03 04 05 7F 02")});
    // An XOR code then a repeat-row code: the XOR holds for the row after the repeated one.
    fixtures.push_back({"code_xor_then_repeat_row", WithCodes(4, 4, 4, "03 01 02 03 04 7E FE 00 7F 03 03 05 06 07 08")});
    fixtures.push_back({"code_repeat_run", WithCodes(4, 2, 4, "81 07 00 05 FD 04")});
    fixtures.push_back({"code_repeat_row", WithCodes(4, 4, 4, "03 01 02 03 04 FE 02")});
    fixtures.push_back({"code_zeros_ones", WithCodes(4, 2, 4, "7F 02 FF 04")});
    fixtures.push_back({"code_runs_across_rows", WithCodes(4, 3, 4, "85 09 81 07 83 0A")});
    return fixtures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int failed = 0;
    for (const Fixture& fixture : Fixtures()) {
        ResetAll();
        const LoadOutcome out = LoadWpg2(fixture.file);
        if (out.result != 1) {
            fprintf(stderr, "%s: load gave %d\n", fixture.name.c_str(), out.result);
            ++failed;
            continue;
        }
        const int width = out.target.Width;
        const int height = (int)out.deliveries.size();
        // The delivered depth, told by the entries installed: 2 for 1 bit, 4 or 16 for 4, 256 for 8.
        const int bits = out.target.ColorCount == 2 ? 1 : out.target.ColorCount == 256 ? 8 : 4;
        const Bytes rgb = RgbPixels(out, width, bits);
        const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        if (!Write(folder + "/" + fixture.name + ".wpg", fixture.file) ||
            !Write(folder + "/" + fixture.name + ".ppm", Concat({Bytes(head.begin(), head.end()), rgb}))) {
            fprintf(stderr, "%s: cannot write into %s\n", fixture.name.c_str(), folder.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
