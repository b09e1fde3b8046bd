// Benchmark inputs, generated deterministically and named by what they are, and the module's
// two directions driven through fltSave and fltLoad on the test kernel's in-memory files.
#ifndef WPG_BENCH_IMAGES_H
#define WPG_BENCH_IMAGES_H

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "platform/host/host_bitmap.h"

namespace wpgbench {

struct BenchImage {
    std::string name;
    std::string what;  // one line for the tables
    int32_t width = 0, height = 0, depth = 8;
    int32_t stride = 0;
    int32_t color_count = 0;
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
    std::vector<uint8_t> pixels;                  // height rows of stride bytes, top row first

    uint64_t RowBytes() const { return (uint64_t)stride * (uint64_t)height; }
    const uint8_t* Row(int32_t y) const { return pixels.data() + (size_t)y * (size_t)stride; }
};

// The names the benchmarks know, in table order.
const std::vector<std::string>& ImageNames();
// The image of that name (generated once, then kept); height_override > 0 gives the same
// pattern with another height, for the memory-versus-height check.
const BenchImage& Image(const std::string& name);
BenchImage MakeImage(const std::string& name, int32_t height_override = 0);

// A host bitmap holding the image, for fltSave's row source. Caller frees with HostBitmapFree.
void FillHostBitmap(const BenchImage& image, HostBitmap* bitmap);

// fltSave of the image to the test kernel's file name; returns the result code.
int32_t SaveToKernel(const BenchImage& image, HostBitmap* source, const std::string& file_name);

// fltLoad of the kernel's file; every delivered row goes to the callback given (null: a host
// that only counts rows) with context passed through. Returns the result code.
typedef int32_t (*RowSink)(HostValue context, const uint8_t* row, int32_t row_index);
int32_t LoadFromKernel(const std::string& file_name, const BenchImage& image,
                       uint32_t read_buffer_size, RowSink sink, HostValue context);

// Saves, loads back and compares every row; empty when exact, otherwise what differed.
std::string CheckRoundTrip(const BenchImage& image, uint32_t read_buffer_size);

// Largest total of the module's kernel blocks live at once during one save and one load of
// the image (needs the kernel's call log, switched on for the measurement only).
struct PeakBlocks {
    uint64_t save = 0, load = 0;
};
PeakBlocks MeasurePeakBlocks(const BenchImage& image, uint32_t read_buffer_size);

}  // namespace wpgbench

#endif
