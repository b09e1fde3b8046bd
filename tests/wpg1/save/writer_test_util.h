// Helpers the writer tests share: a save's calls as one line of words, the head a saved file
// begins with, and a row source of the test's own whose records can lie anywhere in memory
// (next to unreadable pages) and whose rows need not be stored (huge saves).
#ifndef WPG_TESTS_WRITER_UTIL_H
#define WPG_TESTS_WRITER_UTIL_H

#include <stdint.h>
#include <string.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "wpgfilter/exports.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/loads_and_saves.h"
#include "tests/support/wpg_builder.h"
#include "tests/testkernel/test_kernel.h"

namespace writertest {

using wpgtest::Bytes;
using testkernel::Op;

// The save's calls, one word each, failed results shown after "=":
//   Prepare(=r) Open(=-1) Alloc Fetch(i) Fetch(i=r) Write(n) Write(n=got) Seek(off,origin=pos)
//   Free Release Close
inline std::string Trail(const std::vector<testkernel::Call>& log = testkernel::Log()) {
    std::string text;
    auto add = [&](const std::string& word) {
        if (!text.empty()) text += ' ';
        text += word;
    };
    for (const testkernel::Call& call : log) {
        switch (call.op) {
            case Op::PrepareRows:
                add(call.result == 1 ? "Prepare" : "Prepare=" + std::to_string(call.result));
                break;
            case Op::Open: add(call.result == -1 ? "Open=-1" : "Open"); break;
            case Op::Alloc: add(call.result ? "Alloc" : "Alloc=null"); break;
            case Op::FetchRow:
                add("Fetch(" + std::to_string(call.a) +
                    (call.result == 1 ? "" : "=" + std::to_string(call.result)) + ")");
                break;
            case Op::Write:
                add("Write(" + std::to_string(call.b) +
                    (call.result == call.b ? "" : "=" + std::to_string(call.result)) + ")");
                break;
            case Op::Seek:
                add("Seek(" + std::to_string(call.b) + "," + std::to_string(call.c) + "=" +
                    std::to_string(call.result) + ")");
                break;
            case Op::Free: add("Free"); break;
            case Op::ReleaseRows: add("Release"); break;
            case Op::Close: add("Close"); break;
            default: add(testkernel::OpName(call.op)); break;
        }
    }
    return text;
}

// The first 16 + 8 bytes every saved file begins with.
inline Bytes HeadAndStart(uint16_t width, uint16_t height) {
    return wpgtest::WpgBuilder().Start(width, height).bytes;
}

// The two complete files of a 1-bit image: entry 0 black, and entry 0 white (rows complemented).
inline const Bytes kFile56 = wpgtest::Hex(
    "FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00"
    "0F 06 01 00 08 00 01 00"
    "0E 0A 00 00 02 00 00 00 00 FF FF FF"
    "0B FF 00 80 0C 00 08 00 01 00 01 00 2C 01 C8 00"
    "01 FF"
    "10 00");

inline const Bytes kFile59 = wpgtest::Hex(
    "FF 57 50 43 10 00 00 00 01 16 01 00 00 00 00 00"
    "0F 06 01 00 10 00 02 00"
    "0E 0A 00 00 02 00 FF FF FF 00 00 00"
    "0B FF 00 80 0F 00 10 00 02 00 01 00 96 00 96 00"
    "82 F0 02 00 FF"
    "10 00");

inline wpgtest::Image BlackWhite8x1() {
    wpgtest::Image image;
    image.width = 8;
    image.height = 1;
    image.depth = 1;
    image.x_resolution = 300;
    image.y_resolution = 200;
    image.color_count = 2;
    image.palette = {{0, 0, 0}, {255, 255, 255}};
    image.rows = {wpgtest::Hex("FF")};
    return image;
}

inline wpgtest::Image WhiteBlack16x2() {
    wpgtest::Image image;
    image.width = 16;
    image.height = 2;
    image.depth = 1;
    image.x_resolution = 150;
    image.y_resolution = 150;
    image.color_count = 2;
    image.row_layout = ROW_LAYOUT_BOTTOM_FIRST;
    image.palette = {{255, 255, 255}, {0, 0, 0}};
    image.rows = {wpgtest::Hex("FF 00"), wpgtest::Hex("0F 0F")};
    return image;
}

// Depth 8, 2000 x 17, no two equal neighbours: 16 literal packets of 125 bytes a row.
inline wpgtest::Image Literal2000x17() {
    wpgtest::Image image;
    image.width = 2000;
    image.height = 17;
    image.depth = 8;
    for (int32_t y = 0; y < image.height; ++y) image.rows.push_back(wpgtest::Ascending((uint8_t)(y * 7), 2000));
    return image;
}

// A row source of the test's own. The test places the three records where it likes (Records
// pointers) before the save; FetchRow calls fill (if set) and returns fetch_result(index)
// (1 if unset). Calls are recorded in the test kernel's log like the recording host's.
struct CustomSource {
    BitmapDescriptor* work = nullptr;
    uint8_t* row = nullptr;
    PaletteBlock* palette = nullptr;
    std::function<void(int32_t row_index, uint8_t* row)> fill;
    std::function<int32_t(int32_t row_index)> fetch_result;
    int prepare_calls = 0, fetch_calls = 0, release_calls = 0;
    HostValue new_state = 0;  // PrepareRows sets the state copy to this when not 0
    // What the row functions were handed: state copy, parameters A and B; the state seen by
    // ReleaseRows.
    std::vector<std::array<HostValue, 3>> fetch_values;
    HostValue release_state = 0;
};

inline CustomSource& Custom() {
    static CustomSource source;
    return source;
}

inline int32_t WPG_CALL CustomPrepare(BitmapDescriptor*, BitmapDescriptor** work, int32_t depth,
                                      HostValue* state, uint8_t** row_buffer, int32_t row_count,
                                      HostValue, HostValue, PaletteBlock** palette) {
    CustomSource& source = Custom();
    ++source.prepare_calls;
    if (source.new_state != 0) *state = source.new_state;
    *work = source.work;
    *row_buffer = source.row;
    *palette = source.palette;
    testkernel::Record({Op::PrepareRows, depth, row_count, 0, "", {}, 1});
    return 1;
}

inline int32_t WPG_CALL CustomFetch(BitmapDescriptor*, BitmapDescriptor*, uint8_t* row_buffer,
                                    int32_t row_index, int32_t row_count, HostValue state,
                                    HostValue param_a, HostValue param_b, PaletteBlock*) {
    CustomSource& source = Custom();
    ++source.fetch_calls;
    source.fetch_values.push_back({state, param_a, param_b});
    if (source.fill) source.fill(row_index, row_buffer);
    int32_t result = source.fetch_result ? source.fetch_result(row_index) : 1;
    testkernel::Record({Op::FetchRow, row_index, row_count, 0, "", {}, result});
    return result;
}

inline int32_t WPG_CALL CustomRelease(BitmapDescriptor*, BitmapDescriptor**, HostValue* state,
                                      uint8_t**, PaletteBlock**) {
    ++Custom().release_calls;
    Custom().release_state = *state;
    testkernel::Record({Op::ReleaseRows, 0, 0, 0, "", {}, 1});
    return 1;
}

// fltSave of "out.wpg" from source with the custom row source; the request's opaque values
// may be given.
inline int32_t SaveCustom(BitmapDescriptor* source, int32_t depth, HostValue state = 0,
                          HostValue param_a = 0, HostValue param_b = 0) {
    SaveRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = "out.wpg";
    request.Bitmap = source;
    request.FileDepth = depth;
    request.RowSourceState = state;
    request.RowSourceParamA = param_a;
    request.RowSourceParamB = param_b;
    request.PrepareRows = CustomPrepare;
    request.FetchRow = CustomFetch;
    request.ReleaseRows = CustomRelease;
    return fltSave(&request);
}

}  // namespace writertest

#endif
