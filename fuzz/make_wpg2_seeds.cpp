// Writes the seed corpus of the second module's load target under the folder given
// (fuzz/corpus): small WPG 2 files at every depth in both compressions, the run-length codes
// one by one, and files that end or break where a load must stop, each followed by the
// parameter bytes the target takes from the end. Run once by hand; the seeds are kept.
#include <stdio.h>

#include <string>

#include "fuzz/seed_files.h"
#include "tests/wpg2/wpg2_test_util.h"

using wpgfuzz::LoadTail;
using wpgfuzz::WriteSeed;
using wpgtest::Bytes;
using wpgtest::Concat;
using wpgtest::Hex;
using wpgtest::Wpg2Builder;

namespace {

Bytes Codes(uint16_t width, uint16_t height, const char* codes) {
    return Wpg2Builder().Palette(0, wpg2test::MakeColors(256)).BitmapData(width, height, 4, 1, Hex(codes)).End().bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/wpg2_load/";
    std::vector<std::pair<std::string, Bytes>> files;
    for (int bits : {1, 2, 4, 8}) {
        for (int compression : {0, 1}) {
            const wpg2test::Picture picture = wpg2test::MakePicture(bits == 8 ? 9 : 21, 6, bits);
            files.push_back({"picture" + std::to_string(bits) + (compression ? "_runs" : "_plain"),
                             wpg2test::PictureFile(picture, compression, bits != 4)});
        }
    }
    files.push_back({"element_size", Codes(4, 2, "7D 03 80 01 02 03 82 04 05 06")});
    files.push_back({"xor", Codes(4, 2, "03 01 02 03 04 00 10 7E 01 0F 0F 00 20")});
    files.push_back({"repeat_run", Codes(4, 2, "81 07 00 05 FD 04")});
    files.push_back({"repeat_row", Codes(4, 3, "03 01 02 03 04 FE 01")});
    files.push_back({"zeros_ones", Codes(4, 2, "7F 02 FF 04")});
    files.push_back({"repeat_row_inside", Codes(4, 2, "01 01 02 FE 00")});
    files.push_back({"cut", Codes(40, 2, "7F 10 05 01 02")});
    files.push_back({"forms", Wpg2Builder(26).Record(0x0A, Bytes(300, 1), 300, 3, 3).Record(0x0A, Bytes(3, 2), 70000, 5, 5)
                                  .Bitmap(96, 72).BitmapData(3, 2, 1, 0, Hex("A0 50"), 5).End().bytes});
    files.push_back({"deeper", Wpg2Builder().BitmapData(2, 2, 8, 0, Bytes(12, 3)).End().bytes});
    files.push_back({"second_bitmap", Wpg2Builder().BitmapData(8, 1, 1, 0, Hex("F0")).BitmapData(2, 2, 4, 1, Hex("FF 03")).bytes});
    files.push_back({"vector_only", Wpg2Builder().Start(10, 10).Record(0x15, Bytes(24, 0)).End().bytes});
    // The XOR code is one byte: before fills, runs and an element size, mid-row, twice, and on
    // rows wide enough for the fast path as the real files use it (XOR, zeros, short literals).
    files.push_back({"xor_then_fills", Codes(4, 4, "03 01 02 03 04 7E 81 10 FF 01 7E 7E FD 03 7E 7D 02 80 01 02 81 03 04")});
    files.push_back({"xor_mid_row", Codes(4, 3, "03 01 02 03 04 01 10 20 7E 81 01 7E FE 00")});
    files.push_back({"xor_wide", Codes(300, 3, "FC 20 FC 21 B1 22  7E 7F 63 04 01 02 03 04 05 7F C2"
                                               "  7E 7F 31 FF 09 00 11 7F EE")});

    for (const auto& file : files) {
        WriteSeed(folder + file.first, Concat({file.second, LoadTail(0x8000 | 14, 2, 0, 0, 0, 0, 0, 0)}));
    }
    // Other parameters: one-byte reads, a wider target, a failing callback, an allocation
    // failure, a refused target depth.
    WriteSeed(folder + "runs8_read1", Concat({files[7].second, LoadTail(0x8000, 0, 0, 0, 0, 1, 0, 0)}));
    WriteSeed(folder + "runs4_wide", Concat({files[5].second, LoadTail(5, 2, 1 | (1 << 2), 100, 2, 5, 0, 0)}));
    WriteSeed(folder + "callback_fails", Concat({files[1].second, LoadTail(0x8000 | 4, 1, 0, 0, 0, 0, 0x15, 1)}));
    WriteSeed(folder + "alloc_fails", Concat({files[3].second, LoadTail(0x8000 | 14, 2, 0, 0, 0, 0, 1, 1)}));
    WriteSeed(folder + "depth_refused", Concat({files[0].second, LoadTail(0x8000 | 14, 241, 0, 0, 0, 0, 0, 0)}));
    return 0;
}
