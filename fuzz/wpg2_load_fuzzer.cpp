// The second module's fltLoad and fltInfo on arbitrary bytes. The last bytes choose
// ReadBufferSize, the target's BitsPerPixel, Width, Height and OrderCode, and a failure: a
// kernel call (null block, -1 handle, short read) or the RowCallback of a chosen row. Without
// a kernel fault the rows and the result are those of the byte-at-a-time reference decode.
#include <string.h>

#include "wpgfilter/result_codes.h"
#include "fuzz/harness.h"
#include "tests/support/wpg2_file_builder.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg2/image_loader.h"
#include "modules/wpg2/info_query.h"

namespace {

struct Seen {
    int32_t deliveries = 0;
    int32_t fail_row = -1;
    int32_t fail_value = 0;
    bool order_broken = false;
    uint32_t compared = 0;                // bytes of each row kept for the comparison
    std::vector<wpgtest::Bytes> rows;     // the first rows delivered
};
Seen seen;

constexpr size_t COMPARED_ROWS = 256;
constexpr uint32_t COMPARED_BYTES = 4096;
// A load past this many bytes of rows is stopped by its RowCallback: a few bytes of codes can
// make rows without end, and past the first rows they only repeat the paths already taken.
constexpr uint64_t MOST_DELIVERED_BYTES = 1u << 18;

int32_t WPG_CALL CountingCallback(HostValue context, BitmapDescriptor* bitmap, const uint8_t* row,
                                  int32_t flags, int32_t row_index, int32_t row_count, HostValue data) {
    (void)context;
    (void)data;
    if (row_index != seen.deliveries || row_count != 1 || row == nullptr) seen.order_broken = true;
    int32_t expected = ROW_FLAGS_ALWAYS | (row_index == 0 ? ROW_FLAG_FIRST : 0) |
                       ((int64_t)row_index == (int64_t)bitmap->Height - 1 ? ROW_FLAG_LAST : 0);
    if (flags != expected) seen.order_broken = true;
    // Every byte compared is read, so a short buffer shows up under the sanitizer.
    if (seen.rows.size() < COMPARED_ROWS) seen.rows.emplace_back(row, row + seen.compared);
    ++seen.deliveries;
    return row_index == seen.fail_row ? seen.fail_value : 1;
}

const uint32_t kBufferSizes[] = {1, 2, 3, 5, 7, 16, 127, 128, 129, 255, 256, 257, 1000, 4096, 65536, 3};
const int32_t kDepths[] = {1, 4, 8, 16, 24, 32};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run([] { seen = Seen(); });
    wpgfuzz::Tail tail(data, size);
    const wpgfuzz::LoadChoices choice = wpgfuzz::TakeLoadChoices(&tail);
    const wpgtest::Bytes file = tail.Rest();
    testkernel::PutFile("in.wpg", file);

    // fltInfo on the host's own handle: its fields, and where the row data starts.
    int32_t file_width = 0, file_height = 0, file_bits = 0;
    int64_t row_data = 0;
    int32_t info_result;
    FileInfoRecord info;
    {
        const int32_t handle = testkernel::OpenForHost("in.wpg");
        memset(&info, 0x5A, sizeof info);
        const FileInfoRecord untouched = info;
        InfoRequest request{};
        request.FileHandle = handle;
        request.FileInfo = &info;
        info_result = RunWpg2InfoQuery(&request);
        WPG_REQUIRE(info_result == RESULT_SUCCESS || info_result == RESULT_BAD_FILE ||
                    info_result == RESULT_UNSUPPORTED_DEPTH);
        if (info_result != RESULT_SUCCESS) WPG_REQUIRE(memcmp(&info, &untouched, sizeof info) == 0);
        if (info_result == RESULT_SUCCESS) {
            WPG_REQUIRE(info.FormatCode == 54);
            WPG_REQUIRE(info.BitsPerPixel == 1 || info.BitsPerPixel == 4 || info.BitsPerPixel == 8);
            file_width = info.Width;
            file_height = info.Height;
            file_bits = info.BitsPerPixel;
            row_data = testkernel::PositionOf(handle);
        }
        wpgfuzz::RequireReleased("fltInfo");
        testkernel::CloseForHost(handle);
        testkernel::RestartCounting();
    }

    const uint32_t read_size = choice.buffer & 0x8000 ? kBufferSizes[choice.buffer & 15] : (choice.buffer & 0x7FFF);
    const int32_t depth = choice.depth < 240 ? kDepths[choice.depth % 6] : (int32_t)(choice.depth % 3) - 1;
    BitmapDescriptor target;
    memset(&target, 0x3C, sizeof target);
    target.Width = wpgfuzz::TargetSize(choice.size_how, choice.width, file_width);
    target.Height = wpgfuzz::TargetSize(choice.size_how >> 2, choice.height, file_height);
    target.BitsPerPixel = depth;
    target.OrderCode = choice.order_code;
    const BitmapDescriptor before = target;

    seen = Seen();
    const uint64_t stride = ((uint64_t)file_width * (uint64_t)file_bits + 7) / 8;
    seen.compared = (uint32_t)(stride < COMPARED_BYTES ? stride : COMPARED_BYTES);
    const int n = (choice.fault_at & 0x3F) + 1;
    switch (choice.fault_kind & 7) {
        case 1: testkernel::FailNth(testkernel::Op::Alloc, n); break;
        case 2: testkernel::FailNth(testkernel::Op::Read, n); break;
        case 3: testkernel::FailNth(testkernel::Op::Open, 1); break;
        case 4: testkernel::FailCallNumber(n); seen.compared = 0; break;
        case 5:
            seen.fail_row = choice.fault_at;
            seen.fail_value = (int8_t)(choice.fault_kind & 0xF8);  // a multiple of 8, never 1
            break;
        default: break;
    }
    if (seen.fail_row < 0 && stride > 0 && MOST_DELIVERED_BYTES / stride < (uint64_t)file_height) {
        seen.fail_row = (int32_t)(MOST_DELIVERED_BYTES / stride);
        seen.fail_value = 0;
    }

    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = "in.wpg";
    request.Bitmap = &target;
    request.RowCallback = CountingCallback;
    request.ReadBufferSize = read_size;
    const int32_t result = RunWpg2ImageLoad(&request);
    wpgfuzz::RequireReleased("fltLoad");
    wpgfuzz::Note("wpg2 load: file %zu bytes, info %d (%d x %d x %d), buffer %u, target %d x %d x %d, "
                  "fault %d at %d: result %d, %d deliveries",
                  file.size(), info_result, file_width, file_height, file_bits, read_size, before.Width,
                  before.Height, depth, choice.fault_kind & 7, n, result, seen.deliveries);

    WPG_REQUIRE(!seen.order_broken);
    const bool callback_failed = seen.fail_row >= 0 && seen.deliveries == seen.fail_row + 1;
    if (callback_failed) {
        WPG_REQUIRE(result == seen.fail_value);
    } else {
        WPG_REQUIRE(result == RESULT_SUCCESS || result == RESULT_NO_MEMORY || result == RESULT_BAD_FILE ||
                    result == RESULT_OPEN_FAILED || result == RESULT_UNSUPPORTED_DEPTH);
    }
    const bool depth_taken = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    if (!depth_taken) WPG_REQUIRE(result == RESULT_UNSUPPORTED_DEPTH);
    if (result == RESULT_UNSUPPORTED_DEPTH || result == RESULT_OPEN_FAILED) {
        WPG_REQUIRE(seen.deliveries == 0 && memcmp(&target, &before, sizeof target) == 0);
    }
    // The load's own scan agrees with fltInfo's, unless a fault made it walk otherwise.
    const bool kernel_clean = (choice.fault_kind & 7) == 0 || (choice.fault_kind & 7) == 5;
    if (kernel_clean && depth_taken) {
        if (info_result != RESULT_SUCCESS) WPG_REQUIRE(result == info_result && seen.deliveries == 0);
    }
    if (result == RESULT_SUCCESS && (choice.fault_kind & 7) != 4) WPG_REQUIRE(seen.deliveries == file_height);
    // Without a kernel fault the rows and the result are the reference decode's.
    if (kernel_clean && depth_taken && info_result == RESULT_SUCCESS && read_size > 0) {
        // The row data: from where the scan stopped to the end of its record.
        const uint8_t* fields = file.data() + row_data - 6;
        const uint32_t compression = fields[5];
        // The record's length is not known here; the reference takes the rest of the file and
        // the comparison holds while the row data did not run out.
        const wpgtest::Bytes rest(file.begin() + (ptrdiff_t)row_data, file.end());
        const uint32_t bits_in_file = fields[4] == 2 ? 2 : (uint32_t)file_bits;
        const uint32_t file_stride = (uint32_t)(((uint64_t)file_width * bits_in_file + 7) / 8);
        // Only the rows compared are kept: a few bytes of codes can make a great many rows.
        wpgtest::Wpg2Decoded reference =
            wpgtest::ReferenceWpg2Decode(rest, file_stride, (size_t)file_height, (int)compression, COMPARED_ROWS);
        if (fields[4] == 2) {
            for (wpgtest::Bytes& row : reference.rows) row = wpgtest::WidenTwoBitRow(row, file_width);
        }
        const size_t delivered = (size_t)seen.deliveries;
        WPG_REQUIRE(delivered <= reference.row_count);
        for (size_t i = 0; i < seen.rows.size(); ++i) {
            const wpgtest::Bytes& row = seen.rows[i];
            WPG_REQUIRE(row.empty() || memcmp(row.data(), reference.rows[i].data(), row.size()) == 0);
        }
        if (result == RESULT_SUCCESS) WPG_REQUIRE(delivered == (size_t)file_height);
    }
    return 0;
}
