// The PNG reading of wpg encode on arbitrary bytes, as encode reads a file: OpenPng, then the
// color of every pixel of every row, rows pass by pass into a held image when the PNG is
// interlaced (at its own depth under 8 bits, as encode holds palette and gray images). Whatever the bytes, a failure is a message; the sizes stay a WPG's; rows
// are as long as the header says; and no input under 1 KiB holds more than 64 MiB of heap at
// once (the sanitizer's allocator counts it).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "hosts/wpg/image/held_image.h"
#include "platform/host/pixel_limit.h"
#include "hosts/wpg/image/png_in.h"

namespace {

// The bound on hostile PNGs: under kSmallFile bytes, at most kSmallFilePeak bytes of heap.
const size_t kSmallFile = 1024;
const size_t kSmallFilePeak = (size_t)64 << 20;

// The input as a file in memory of this process's own: OpenPng opens files by name.
const std::string& InputPath() {
    static int fd = -1;
    static std::string path;
    if (fd < 0) {
        fd = memfd_create("png_in", 0);
        WPG_REQUIRE(fd >= 0);
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    return path;
}

void PutInput(const uint8_t* data, size_t size) {
    const int fd = open(InputPath().c_str(), O_WRONLY | O_TRUNC);
    WPG_REQUIRE(fd >= 0);
    WPG_REQUIRE(write(fd, data, size) == (ssize_t)size);
    close(fd);
}

struct Visit {
    PngSource* source;
    HeldImage* held;
    uint64_t colors;  // a sum of every color read, so that no read is left out
    bool outside;     // a pass row reached past the image
};

// A pass row: every pixel inside the image, its color read and its held bits placed, as encode
// places the pixel's value.
bool VisitPassRow(void* context, const uint8_t* row, uint32_t count, uint32_t y, uint32_t x0, uint32_t dx) {
    Visit* visit = (Visit*)context;
    PngSource& s = *visit->source;
    if (y >= s.height || count == 0 || x0 + (uint64_t)(count - 1) * dx >= s.width) {
        visit->outside = true;
        return false;
    }
    bool translucent = false;
    std::vector<uint8_t> values(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t color = ColorAt(s, row, i, &translucent);
        visit->colors += color;
        values[i] = (uint8_t)(color & ((1u << visit->held->bits_per_pixel) - 1));
    }
    PutHeldRow(visit->held, y, x0, dx, values.data(), count);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run;
    PutInput(data, size);
    wpgfuzz::StartHeapPeak();
    {
        PngSource source;
        std::string failure;
        // As wpg encode takes a file, with the format's own limit on its size (--max-pixels 0).
        const bool open = OpenPng(&source, InputPath(), &failure) &&
                          WithinPixelLimit(0, source.width, source.height, &failure) &&
                          HoldsDeclaredImage(source, &failure);
        if (!open) {
            WPG_REQUIRE(!failure.empty());
        } else {
            WPG_REQUIRE(source.width <= PNG_MAX_SIDE && source.height <= PNG_MAX_SIDE);
            WPG_REQUIRE(source.channels >= 1 && source.channels <= 4);
            // Samples of 8 bits after the transforms; palette indices a byte each.
            WPG_REQUIRE(source.row_bytes == (size_t)source.width * source.channels);
            HeldImage held;
            Visit visit = {&source, &held, 0, false};
            bool translucent = false;
            if (source.interlaced) {
                const int bits = source.bit_depth < 8 ? source.bit_depth : 8;
                bool complete = AllocateHeld(&held, source.width, source.height, bits, &failure);
                if (!complete) WPG_REQUIRE(!failure.empty());
                if (complete) complete = ReadPasses(&source, VisitPassRow, &visit);
                WPG_REQUIRE(!visit.outside);
                // Rows of the values the passes placed.
                std::vector<uint8_t> values(source.width);
                for (uint32_t y = 0; complete && y < source.height; ++y) {
                    GetHeldRow(held, y, values.data());
                    for (uint8_t value : values) visit.colors += value;
                }
                if (!complete) WPG_REQUIRE(!ReadFailure(source).empty());
            } else {
                // Rows of colors.
                while (const uint8_t* row = NextRow(&source)) {
                    for (uint32_t x = 0; x < source.width; ++x) visit.colors += ColorAt(source, row, x, &translucent);
                }
                if (source.next_row < source.height) WPG_REQUIRE(!ReadFailure(source).empty());
            }
            std::vector<std::string> warnings;
            CollectWarnings(source, &warnings);
            for (const std::string& line : warnings) WPG_REQUIRE(!line.empty());
            wpgfuzz::Note("png_in: %u x %u, type %d, depth %d, interlaced %d: %u rows read, colors %llu",
                          source.width, source.height, source.color_type, source.bit_depth,
                          source.interlaced, source.interlaced ? source.rows_read : source.next_row, (unsigned long long)visit.colors);
        }
    }
    const size_t peak = wpgfuzz::HeapPeak();
    wpgfuzz::Note("png_in: %zu bytes, heap peak %zu bytes", size, peak);
    if (size < kSmallFile) WPG_REQUIRE(peak <= kSmallFilePeak);
    return 0;
}
