// fltLoad on arbitrary bytes. The last bytes choose ReadBufferSize, the target's BitsPerPixel,
// Width, Height and OrderCode, and a failure: a kernel call (null block, -1 handle, short
// read) or the RowCallback of a chosen row.
#include <string.h>

#include "wpgfilter/exports.h"
#include "wpgfilter/result_codes.h"
#include "fuzz/harness.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/reference_decoder.h"
#include "tests/testkernel/test_kernel.h"

namespace {

struct Seen {
    int32_t deliveries = 0;
    int32_t stride = 0;
    int32_t fail_row = -1;
    int32_t fail_value = 0;
    bool order_broken = false;
    uint32_t checksum = 0;
    uint32_t compared = 0;  // bytes of each row buffer compared with the byte rule
    // The byte rule, a delivery ahead of none: each delivery is compared as it is made.
    wpgtest::ReferenceRowDecoder* rule = nullptr;
    bool rule_differs = false;
};
Seen seen;

// Deliveries and bytes of each compared with the byte rule; later ones are only counted.
constexpr size_t COMPARED_DELIVERIES = 256;
constexpr uint64_t COMPARED_BYTES = 4096;

int32_t Answer(int32_t row_index) { return row_index == seen.fail_row ? seen.fail_value : 1; }

// The byte rule's next delivery beside the module's: the same buffer, while compared.
void CompareWithRule(const uint8_t* row) {
    wpgtest::ReferenceRowDecoder& rule = *seen.rule;
    if (!rule.Next()) {
        seen.rule_differs = true;  // the rule had ended: a delivery too many
        return;
    }
    if (rule.deliveries <= COMPARED_DELIVERIES && memcmp(rule.buffer.data(), row, seen.compared) != 0) {
        seen.rule_differs = true;
    }
    rule.Stop(Answer((int32_t)rule.deliveries - 1));
}

int32_t WPG_CALL CountingCallback(HostValue context, BitmapDescriptor* bitmap, const uint8_t* row,
                                  int32_t flags, int32_t row_index, int32_t row_count, HostValue data) {
    (void)context;
    (void)data;
    if (row_index != seen.deliveries || row_count != 1 || row == nullptr) seen.order_broken = true;
    int32_t expected = ROW_FLAGS_ALWAYS | (row_index == 0 ? ROW_FLAG_FIRST : 0) |
                       ((int64_t)row_index == (int64_t)bitmap->Height - 1 ? ROW_FLAG_LAST : 0);
    if (flags != expected) seen.order_broken = true;
    // Every byte the module hands out is read, so a short buffer shows up under the sanitizer.
    // First bytes and the last byte of the stride, so that huge images stay fast.
    for (int32_t i = 0; i < seen.stride && i < 64; ++i) seen.checksum += row[i];
    if (seen.stride > 0) seen.checksum += row[seen.stride - 1];
    if (seen.rule != nullptr) CompareWithRule(row);
    ++seen.deliveries;
    return Answer(row_index);
}

const uint32_t kBufferSizes[] = {1, 2, 3, 5, 7, 16, 127, 128, 129, 130, 255, 256, 257, 1000, 4096, 65536};
const int32_t kDepths[] = {1, 4, 8, 16, 24, 32};
const int32_t kBadDepths[] = {0, 2, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run([] { seen = Seen(); });
    wpgfuzz::Tail tail(data, size);
    const wpgfuzz::LoadChoices choice = wpgfuzz::TakeLoadChoices(&tail);
    const uint8_t* const file = tail.data;
    const size_t file_size = tail.size;
    testkernel::PutFile("in.wpg", file, file_size);

    // The file's own fields, read without the module's counters or faults.
    int32_t file_width = 0, file_height = 0, file_depth = 0;
    int64_t row_data = 0;  // where the scan left the file: the first byte of row data
    bool scanned = false;
    {
        int32_t handle = testkernel::OpenForHost("in.wpg");
        FileInfoRecord info{};
        InfoRequest request{};
        request.FileHandle = handle;
        request.FileInfo = &info;
        if (fltInfo(&request) == RESULT_SUCCESS) {
            scanned = true;
            file_width = info.Width;
            file_height = info.Height;
            file_depth = info.BitsPerPixel;
            row_data = testkernel::PositionOf(handle);
        }
        testkernel::CloseForHost(handle);
        testkernel::RestartCounting();
    }

    const uint32_t read_size = choice.buffer & 0x8000 ? kBufferSizes[choice.buffer & 15] : (choice.buffer & 0x7FFF);
    const int32_t depth = choice.depth < 240 ? kDepths[choice.depth % 6] : kBadDepths[choice.depth % 3];
    BitmapDescriptor target;
    memset(&target, 0x3C, sizeof target);
    target.Width = wpgfuzz::TargetSize(choice.size_how, choice.width, file_width);
    target.Height = wpgfuzz::TargetSize(choice.size_how >> 2, choice.height, file_height);
    target.BitsPerPixel = depth;
    target.OrderCode = choice.order_code;
    const BitmapDescriptor before = target;

    seen = Seen();
    seen.stride = WpgStride(file_width, file_depth);
    const uint64_t target_width = target.Width < 0 ? 0 : (uint64_t)target.Width;
    const uint64_t capacity = 4 * ((uint64_t)file_width > target_width ? (uint64_t)file_width : target_width) + 16;
    seen.compared = (uint32_t)(capacity < COMPARED_BYTES ? capacity : COMPARED_BYTES);
    if ((choice.fault_kind & 7) == 4) {
        // A failed seek can make the scan find another bitmap than fltInfo did: its row
        // buffer is then of a size this side does not know, and no row byte is read.
        seen.stride = 0;
        seen.compared = 0;
    }
    const int n = (choice.fault_at & 0x3F) + 1;
    switch (choice.fault_kind & 7) {
        case 1: testkernel::FailNth(testkernel::Op::Alloc, n); break;
        case 2: testkernel::FailNth(testkernel::Op::Read, n); break;
        case 3: testkernel::FailNth(testkernel::Op::Open, 1); break;
        case 4: testkernel::FailCallNumber(n); break;
        case 5:
            seen.fail_row = choice.fault_at;
            seen.fail_value = (int8_t)(choice.fault_kind & 0xF8);  // a multiple of 8, never 1
            break;
        default: break;
    }

    // Without a kernel fault the rows and the result are those of the byte rule, run beside
    // the load from where fltInfo left the file.
    const bool kernel_clean = (choice.fault_kind & 7) == 0 || (choice.fault_kind & 7) == 5;
    const size_t rows_from = (size_t)(row_data < (int64_t)file_size ? row_data : (int64_t)file_size);
    wpgtest::ReferenceRowDecoder rule(file + rows_from, file_size - rows_from, (uint32_t)seen.stride,
                                      (uint32_t)file_height, capacity, COMPARED_BYTES);
    if (kernel_clean && scanned && read_size > 0 && (file_depth == 1 || file_depth == 4 || file_depth == 8)) {
        seen.rule = &rule;
    }

    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = "in.wpg";
    request.Bitmap = &target;
    request.RowCallback = CountingCallback;
    request.ReadBufferSize = read_size;
    const int32_t result = fltLoad(&request);
    wpgfuzz::RequireReleased("fltLoad");
    wpgfuzz::Note("load: file %zu bytes, scanned %d (%d x %d x %d), buffer %u, target %d x %d x %d, "
                  "order %d, fault %d at %d: result %d, %d deliveries",
                  file_size, scanned, file_width, file_height, file_depth, read_size, before.Width,
                  before.Height, depth, choice.order_code, choice.fault_kind & 7, n, result, seen.deliveries);

    WPG_REQUIRE(!seen.order_broken);
    const bool callback_failed = seen.fail_row >= 0 && seen.deliveries == seen.fail_row + 1;
    if (callback_failed) {
        WPG_REQUIRE(result == seen.fail_value);
    } else {
        WPG_REQUIRE(result == RESULT_SUCCESS || result == RESULT_ROW_OVERRUN || result == RESULT_NO_MEMORY ||
                    result == RESULT_BAD_FILE || result == RESULT_OPEN_FAILED ||
                    result == RESULT_UNSUPPORTED_DEPTH);
    }
    // The load's own scan collects colors, reading as many entries as a color map counts, so
    // it can fail where fltInfo's passed: only a load that set up the target is compared, the
    // rule run on to its end when the load stopped first.
    const bool set_up = target.RowLayout == ROW_LAYOUT_TOP_FIRST && before.RowLayout != ROW_LAYOUT_TOP_FIRST;
    if (seen.rule != nullptr && set_up) {
        while (rule.Next()) rule.Stop(Answer((int32_t)rule.deliveries - 1));
        wpgfuzz::Note("load: %u deliveries of the byte rule, the first %zu compared", rule.deliveries,
                      rule.deliveries < COMPARED_DELIVERIES ? (size_t)rule.deliveries : COMPARED_DELIVERIES);
        WPG_REQUIRE(rule.result == result);
        WPG_REQUIRE(!seen.rule_differs && rule.deliveries == (uint32_t)seen.deliveries);
    }
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        WPG_REQUIRE(result == RESULT_UNSUPPORTED_DEPTH);
    }
    // Every row of the file was delivered once on success, and the scan agrees with fltInfo.
    // A failed seek is not noticed by the scan (its seeks are not examined), so a fault at any
    // call number may walk the records differently.
    if (result == RESULT_SUCCESS && (choice.fault_kind & 7) != 4) {
        WPG_REQUIRE(scanned);
        WPG_REQUIRE(seen.deliveries == file_height);
    }
    if (result == RESULT_UNSUPPORTED_DEPTH || result == RESULT_OPEN_FAILED) {
        WPG_REQUIRE(seen.deliveries == 0 && memcmp(&target, &before, sizeof target) == 0);
    } else if (result == RESULT_BAD_FILE && !callback_failed) {
        // Nothing is written before the scan succeeded and the depth was taken; a load that
        // ran out of row data is the one -9 that comes after the set-up.
        if (seen.deliveries == 0 && (choice.fault_kind & 7) != 4 && !(scanned && (file_depth == 1 || file_depth == 4 || file_depth == 8))) {
            WPG_REQUIRE(memcmp(&target, &before, sizeof target) == 0);
        }
    } else {
        WPG_REQUIRE(target.RowLayout == ROW_LAYOUT_TOP_FIRST);
        WPG_REQUIRE(target.OrderCode == ((choice.order_code == 0 || choice.order_code == 1) ? choice.order_code : 1));
        WPG_REQUIRE(target.Width == before.Width && target.Height == before.Height &&
                    target.BitsPerPixel == before.BitsPerPixel);
        WPG_REQUIRE(memcmp(target.HostHead, before.HostHead, sizeof target.HostHead) == 0);
        WPG_REQUIRE(memcmp(target.HostMiddle, before.HostMiddle, sizeof target.HostMiddle) == 0);
        WPG_REQUIRE(memcmp(target.HostTail, before.HostTail, sizeof target.HostTail) == 0);
    }
    return 0;
}
