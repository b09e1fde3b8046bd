// Loads and saves of in-memory files through a module's fltLoad and fltSave (the first
// module's unless told otherwise) with the recording host, each run first under the fault
// sweep when sweep mode is on (see fault_sweep.h).
#ifndef WPG_TESTS_SUPPORT_LOADS_AND_SAVES_H
#define WPG_TESTS_SUPPORT_LOADS_AND_SAVES_H

#include <stdint.h>

#include <array>
#include <vector>

#include "wpgfilter/host_records.h"
#include "platform/host/host_bitmap.h"
#include "tests/support/entry_points.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/recording_host.h"

namespace wpgtest {

// A load of an in-memory file through a module's fltLoad with the recording callback.
struct LoadSetup {
    int32_t target_depth = 8;
    int32_t target_width = -1;   // -1: the file's width
    int32_t target_height = -1;  // -1: the file's height
    int32_t order_code = 0;
    uint32_t read_buffer_size = 65536;
    int fail_call_number = 0;    // k > 0: the k-th call of the load itself fails
};
struct LoadOutcome {
    int32_t result = 0;
    BitmapDescriptor target{};
    std::vector<Delivery> deliveries;
    Bytes palette;  // the bytes KernelSetPalette received, empty when it was not called
};
// Puts file under "in.wpg", loads it and returns what the host saw. The file's width, depth
// and height for defaults are taken from its bitmap record through fltInfo.
// With WPG_FAULT_SWEEP set in the environment, LoadFile and SaveImage called without a fault
// first run the same load or save once for every call it makes, failing that call (for one
// of thousands of calls: its first and last calls and an even spread between them), and
// report (ADD_FAILURE) a leak, a result outside the table or a release out of order; the
// test's own run follows with the test's state as it was.
LoadOutcome LoadFile(const Bytes& file, const LoadSetup& setup = LoadSetup(),
                     const ModuleEntryPoints& module = FirstModuleEntryPoints());

// An image to save: rows at depth, palette as red, green, blue triples.
struct Image {
    int32_t width = 0, height = 0, depth = 8;
    int32_t x_resolution = 0, y_resolution = 0;
    int32_t color_count = 0;
    int32_t row_layout = ROW_LAYOUT_TOP_FIRST;
    std::vector<std::array<uint8_t, 3>> palette;  // up to 256
    std::vector<Bytes> rows;                      // stride bytes each, top row first
};
// The host bitmap SaveImage saves from: descriptor fields, palette and rows of the image.
// Free it with HostBitmapFree.
void MakeSource(const Image& image, HostBitmap* bitmap);
// Saves the image through fltSave with the recording host to "out.wpg"; returns the result.
// fail_call_number k > 0 makes the k-th call of the save fail.
int32_t SaveImage(const Image& image, int32_t file_depth = -1, int fail_call_number = 0,
                  const ModuleEntryPoints& module = FirstModuleEntryPoints());
Bytes SavedFile();

}  // namespace wpgtest

#endif
