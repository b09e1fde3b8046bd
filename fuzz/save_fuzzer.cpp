// fltSave of an arbitrary host image: the last bytes choose width, height, depths, ColorCount,
// RowLayout, resolutions and a failure of PrepareRows, FetchRow, KernelWrite, KernelAlloc or
// KernelOpen; the bytes in front are the palette, then the rows. A save that succeeds is
// loaded back, and the rows and colors must come back as FetchRow gave them.
#include <string.h>

#include "wpgfilter/exports.h"
#include "wpgfilter/result_codes.h"
#include "fuzz/harness.h"
#include "platform/host/host_bitmap.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/loads_and_saves.h"
#include "tests/support/recording_host.h"
#include "tests/testkernel/test_kernel.h"

namespace {

struct Fetched {
    wpgtest::Bytes rows;  // in fetch order, at the work depth, stride bytes each
    size_t count = 0;
    int32_t stride = 0;
    bool invert = false;
    BitmapDescriptor work{};
    uint8_t palette[256][4] = {};
    bool released_after_free = true;
};
Fetched fetched;

int32_t WPG_CALL Prepare(BitmapDescriptor* source, BitmapDescriptor** work, int32_t depth,
                         HostValue* state, uint8_t** row_buffer, int32_t row_count,
                         HostValue param_a, HostValue param_b, PaletteBlock** palette) {
    int32_t result = wpgtest::RecordingPrepareRows(source, work, depth, state, row_buffer, row_count,
                                                   param_a, param_b, palette);
    if (*work != nullptr) {
        fetched.work = **work;
        fetched.stride = WpgStride((*work)->Width, (*work)->BitsPerPixel);
        // Room for every row at once: growing as they come copied the rows over and over.
        if (fetched.stride > 0 && (*work)->Height > 0) fetched.rows.reserve((size_t)fetched.stride * (size_t)(*work)->Height);
    }
    if (*palette != nullptr) {
        memcpy(fetched.palette, (*palette)->Entries, sizeof fetched.palette);
        fetched.invert = depth == 1 && (*palette)->Entries[0][PALETTE_RED] != 0;
    }
    return result;
}

int32_t WPG_CALL Fetch(BitmapDescriptor* source, BitmapDescriptor* work, uint8_t* row_buffer,
                       int32_t row_index, int32_t row_count, HostValue state, HostValue param_a,
                       HostValue param_b, PaletteBlock* palette) {
    int32_t result = wpgtest::RecordingFetchRow(source, work, row_buffer, row_index, row_count,
                                                state, param_a, param_b, palette);
    if (result == 1) {
        fetched.rows.insert(fetched.rows.end(), row_buffer, row_buffer + fetched.stride);
        ++fetched.count;
    }
    return result;
}

int32_t WPG_CALL Release(BitmapDescriptor* source, BitmapDescriptor** work, HostValue* state,
                         uint8_t** row_buffer, PaletteBlock** palette) {
    // The output buffer goes back before the rows do.
    if (testkernel::LiveBlocks() != 0) fetched.released_after_free = false;
    return wpgtest::RecordingReleaseRows(source, work, state, row_buffer, palette);
}

// The rows loaded back, each compared as it comes with the one fetched in its place.
struct Loaded {
    size_t count = 0;
    bool differs = false;
};
Loaded loaded;

int32_t WPG_CALL CompareRow(HostValue, BitmapDescriptor*, const uint8_t* row, int32_t, int32_t,
                            int32_t, HostValue) {
    const size_t y = loaded.count++;
    if (y >= fetched.count) {
        loaded.differs = true;
        return 1;
    }
    // A 1-bit image whose entry 0 has red comes back with the colors swapped and the bits
    // complemented, as the file holds them.
    const uint8_t* expected = fetched.rows.data() + y * (size_t)fetched.stride;
    const size_t stride = (size_t)fetched.stride;
    if (!fetched.invert) {
        if (stride > 0 && memcmp(row, expected, stride) != 0) loaded.differs = true;
        return 1;
    }
    size_t i = 0;
    for (; i + 8 <= stride; i += 8) {
        uint64_t got, want;
        memcpy(&got, row + i, 8);
        memcpy(&want, expected + i, 8);
        if (got != ~want) loaded.differs = true;
    }
    for (; i < stride; ++i) {
        if (row[i] != (uint8_t)~expected[i]) loaded.differs = true;
    }
    return 1;
}

const int32_t kDepths[] = {1, 4, 8, 1, 4, 8, 8, 8};
const int32_t kFileDepths[] = {1, 4, 8, -1, -1, -1, 0, 24};  // -1: the image's own depth
const int32_t kLayouts[] = {ROW_LAYOUT_TOP_FIRST, ROW_LAYOUT_BOTTOM_FIRST, 0, 2};  // 0, 2: top first too

// Loads the saved file back and compares it with what the host handed out.
void CheckRoundTrip(const wpgtest::Image& image) {
    const BitmapDescriptor& work = fetched.work;
    BitmapDescriptor target;
    memset(&target, 0, sizeof target);
    target.Width = work.Width;
    target.Height = work.Height;
    target.BitsPerPixel = work.BitsPerPixel;
    testkernel::FailCallNumber(0);
    testkernel::FailNth(testkernel::Op::Open, 0);
    testkernel::PutFile("in.wpg", testkernel::File("out.wpg"));
    loaded = Loaded();
    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = "in.wpg";
    request.Bitmap = &target;
    request.RowCallback = CompareRow;
    request.ReadBufferSize = 4096;
    const int32_t result = fltLoad(&request);
    wpgfuzz::RequireReleased("fltLoad of a saved file");
    WPG_REQUIRE(result == RESULT_SUCCESS);
    WPG_REQUIRE(loaded.count == fetched.count && !loaded.differs);
    WPG_REQUIRE((int64_t)fetched.count == (image.height > 0 ? image.height : 0));
    WPG_REQUIRE(target.XResolution == (work.XResolution & 0xFFFF));
    WPG_REQUIRE(target.YResolution == (work.YResolution & 0xFFFF));

    const wpgtest::Bytes& palette = testkernel::LastPalette();
    int32_t colors = work.BitsPerPixel == 8 ? 256 : work.BitsPerPixel == 1 ? 2 : work.ColorCount;
    if (colors < 0) colors = 0;
    if (colors > 256) colors = 256;
    WPG_REQUIRE(target.ColorCount == colors);
    WPG_REQUIRE(palette.size() == (size_t)colors * 4);
    for (int32_t i = 0; i < colors; ++i) {
        uint8_t blue, green, red;
        if (work.BitsPerPixel == 1) {
            // The file's entry 0 decides; without a color (ColorCount 0) it reads as black,
            // although the rows were still complemented by the saver.
            const bool white_first = fetched.invert && work.ColorCount > 0;
            blue = green = red = (uint8_t)(((i == 0) == white_first) ? 0xFF : 0x00);
        } else {
            blue = fetched.palette[i][PALETTE_BLUE];
            green = fetched.palette[i][PALETTE_GREEN];
            red = fetched.palette[i][PALETTE_RED];
        }
        WPG_REQUIRE(palette[4 * i] == blue && palette[4 * i + 1] == green &&
                    palette[4 * i + 2] == red && palette[4 * i + 3] == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run([] {
        fetched = Fetched();
        loaded = Loaded();
    });
    wpgfuzz::Tail tail(data, size);
    const uint16_t width_value = tail.Word();
    const uint16_t height_value = tail.Word();
    const uint8_t depth_choice = tail.Byte();
    const uint16_t color_value = tail.Word();
    const uint8_t layout_choice = tail.Byte();
    const uint16_t x_res = tail.Word();
    const uint16_t y_res = tail.Word();
    const uint8_t fault_kind = tail.Byte();
    const uint16_t fault_at = tail.Word();

    wpgtest::Image image;
    image.depth = kDepths[depth_choice & 7];
    int32_t file_depth = kFileDepths[(depth_choice >> 3) & 7];
    if (file_depth == -1) file_depth = image.depth;
    // Widths past the file's 16-bit fields now and then; otherwise small enough to stay fast,
    // yet large enough to fill the 32768-byte output buffer several times.
    image.width = (width_value & 0x8000) ? 65530 + (width_value & 15) : width_value % 2100;
    image.height = (height_value & 0x8000) ? -(int32_t)(height_value & 3) : height_value % 300;
    if (image.width > 0 && (int64_t)image.width * image.height > 70000) image.height = 70000 / image.width;
    image.color_count = (color_value & 0x8000) ? -(int32_t)(color_value & 0xFF) : color_value % 300;
    image.row_layout = kLayouts[layout_choice & 3];
    image.x_resolution = (layout_choice & 4) ? 0x12340000 | x_res : x_res;
    image.y_resolution = y_res;

    const uint8_t* const rest = tail.data;
    size_t at = 0;
    const size_t palette_bytes = (layout_choice & 8) ? 768 : 6;
    for (size_t i = 0; i < 256; ++i) {
        std::array<uint8_t, 3> color{};
        for (size_t c = 0; c < 3; ++c) {
            if (3 * i + c < palette_bytes && at < tail.size) color[c] = rest[at++];
        }
        image.palette.push_back(color);
    }

    fetched = Fetched();
    wpgtest::RecordingHost& host = wpgtest::Host();
    host.fault_result = (int8_t)(fault_at >> 8);
    const int n = (fault_at & 0xFF) + 1;
    switch (fault_kind & 7) {
        case 1: testkernel::FailNth(testkernel::Op::PrepareRows, 1); break;
        case 2: testkernel::FailNth(testkernel::Op::FetchRow, n); break;
        case 3: testkernel::FailNth(testkernel::Op::Write, n % 5 + 1); break;
        case 4: testkernel::FailNth(testkernel::Op::Alloc, 1); break;
        case 5: testkernel::FailNth(testkernel::Op::Open, 1); break;
        case 6: testkernel::LimitWrites(fault_at * 17u); break;
        case 7: testkernel::FailCallNumber(n); break;
        default: break;
    }
    const bool faulted = (fault_kind & 7) != 0;

    // The rows straight into the source, zeros past the input's end.
    HostBitmap source;
    wpgtest::MakeSource(image, &source);
    for (int32_t y = 0; y < source.pixel_rows && at < tail.size; ++y) {
        const size_t n = tail.size - at < (size_t)source.pixel_stride ? tail.size - at : (size_t)source.pixel_stride;
        memcpy(HostBitmapRow(&source, y), rest + at, n);
        at += n;
    }
    SaveRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = "out.wpg";
    request.Bitmap = &source.descriptor;
    request.FileDepth = file_depth;
    request.PrepareRows = Prepare;
    request.FetchRow = Fetch;
    request.ReleaseRows = Release;
    const int32_t result = fltSave(&request);
    HostBitmapFree(&source);
    wpgfuzz::RequireReleased("fltSave");
    wpgfuzz::Note("save: %d x %d x %d as %d, colors %d, layout %d, fault %d at %d (value %d): result %d",
                  image.width, image.height, image.depth, file_depth, image.color_count,
                  image.row_layout, fault_kind & 7, n, host.fault_result, result);

    // PrepareRows is answered by exactly one ReleaseRows, after the output buffer went back.
    WPG_REQUIRE(host.prepare_calls <= 1);
    WPG_REQUIRE(host.release_calls == host.prepare_calls);
    WPG_REQUIRE(fetched.released_after_free);
    if (file_depth != 1 && file_depth != 4 && file_depth != 8) {
        WPG_REQUIRE(result == RESULT_UNSUPPORTED_DEPTH && host.prepare_calls == 0);
        return 0;
    }
    WPG_REQUIRE(host.prepare_calls == 1);
    const bool host_value = result == host.fault_result || result == 0;  // injected, or a repack that did not fit
    WPG_REQUIRE(result == RESULT_SUCCESS || result == RESULT_NO_MEMORY || result == RESULT_WRITE_FAILED ||
                result == RESULT_CREATE_FAILED || result == RESULT_UNSUPPORTED_DEPTH || host_value);
    // A size the file's 16-bit fields cannot hold, or a negative height, is refused with -5.
    const bool fits = image.width <= 0xFFFF && image.height >= 0;
    if (!faulted && image.depth == file_depth) WPG_REQUIRE(result == (fits ? RESULT_SUCCESS : RESULT_WRITE_FAILED));
    if (result == RESULT_SUCCESS) CheckRoundTrip(image);
    return 0;
}
