// The recording host: host functions for loads and saves that log themselves in the test
// kernel's log in the same sequence as the kernel calls, keep what they were handed, and can
// be made to fail through the kernel's fault injection or by a per-call result function.
#ifndef WPG_TESTS_SUPPORT_RECORDING_HOST_H
#define WPG_TESTS_SUPPORT_RECORDING_HOST_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "wpgfilter/host_records.h"
#include "platform/host/host_bitmap.h"
#include "tests/support/hex_bytes.h"

namespace wpgtest {

// One RowCallback delivery as the recording callback saw it.
struct Delivery {
    int32_t flags;
    int32_t row_index;
    Bytes row;  // the first RecordingHost::row_bytes bytes of the row buffer
};

// Recording host functions. Each logs itself (testkernel::Record) and can be made to fail
// through testkernel's fault injection or by a per-call result function.
struct RecordingHost {
    size_t row_bytes = 0;                 // bytes of each delivered row to keep
    std::vector<Delivery> deliveries;
    std::function<int32_t(int32_t row_index)> row_result;    // RowCallback result, default 1
    std::function<int32_t()> prepare_result;                 // PrepareRows result, default 1
    std::function<int32_t(int32_t row_index)> fetch_result;  // FetchRow result, default 1
    int32_t fault_result = 0;             // what an injected host fault returns
    // Save: changes the work descriptor and PaletteBlock once PrepareRows has made them, so
    // that they can differ from the source (sizes, depth, ColorCount, colors).
    std::function<void(BitmapDescriptor* work, PaletteBlock* palette)> adjust_work;
    // Save: SaveImage fills every byte of its SaveRequest with this before setting the fields,
    // and after fltSave sets request_untouched to whether the record is byte for byte the same.
    uint8_t request_fill = 0;
    bool request_untouched = false;
    int prepare_calls = 0, release_calls = 0, fetch_calls = 0;
};
RecordingHost& Host();  // the one recording host; reset by ResetAll()
void ResetAll();        // test kernel and recording host

int32_t WPG_CALL RecordingRowCallback(HostValue context, BitmapDescriptor* bitmap,
                                      const uint8_t* row, int32_t flags, int32_t row_index,
                                      int32_t row_count, HostValue data);
int32_t WPG_CALL RecordingPrepareRows(BitmapDescriptor* source, BitmapDescriptor** work,
                                      int32_t depth, HostValue* state, uint8_t** row_buffer,
                                      int32_t row_count, HostValue param_a, HostValue param_b,
                                      PaletteBlock** palette);
int32_t WPG_CALL RecordingFetchRow(BitmapDescriptor* source, BitmapDescriptor* work,
                                   uint8_t* row_buffer, int32_t row_index, int32_t row_count,
                                   HostValue state, HostValue param_a, HostValue param_b,
                                   PaletteBlock* palette);
int32_t WPG_CALL RecordingReleaseRows(BitmapDescriptor* source, BitmapDescriptor** work,
                                      HostValue* state, uint8_t** row_buffer,
                                      PaletteBlock** palette);

}  // namespace wpgtest

#endif
