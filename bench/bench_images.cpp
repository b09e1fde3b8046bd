#include "bench/bench_images.h"

#include <string.h>

#include <algorithm>

#include <map>
#include <memory>

#include "wpgfilter/exports.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg1/wpg_layout.h"

namespace wpgbench {
namespace {

// splitmix64: the same bytes on every machine and compiler.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t bound) { return (uint32_t)(Next() % bound); }
};

void Shape(BenchImage* image, const std::string& name, const std::string& what, int32_t width,
           int32_t height, int32_t depth) {
    image->name = name;
    image->what = what;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->stride = WpgStride(width, depth);
    image->pixels.assign((size_t)image->stride * (size_t)height, 0);
}

void GrayPalette(BenchImage* image) {
    image->color_count = 256;
    image->palette.resize(256);
    for (int i = 0; i < 256; ++i) image->palette[i] = {(uint8_t)i, (uint8_t)i, (uint8_t)i};
}

// Every byte differs from its left neighbour: the encoder finds no run at all.
void MakeNoise(BenchImage* image, int32_t height) {
    Shape(image, "noise8_4000", "8-bit 4000 wide, no two equal neighbours (all literals)", 4000,
          height, 8);
    GrayPalette(image);
    Random random(1);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixels.data() + (size_t)y * image->stride;
        uint8_t value = (uint8_t)random.Below(256);
        for (int32_t x = 0; x < image->stride; ++x) {
            row[x] = value;
            value = (uint8_t)(value + 1 + random.Below(255));
        }
    }
}

// A smooth diagonal gradient (a new level every six pixels or so) with light noise: short
// runs and literal stretches mixed.
void MakePhoto(BenchImage* image, int32_t height) {
    Shape(image, "photo8_4000", "8-bit 4000 wide, smooth gradients with noise (short runs, literals)",
          4000, height, 8);
    GrayPalette(image);
    Random random(2);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixels.data() + (size_t)y * image->stride;
        for (int32_t x = 0; x < image->stride; ++x) {
            int32_t level = ((x * 7 + y * 5) / 40) % 510;
            if (level > 255) level = 510 - level;  // a triangle wave, no jump
            const uint32_t dice = random.Below(8);
            if (dice == 0 && level > 0) --level;
            if (dice == 1 && level < 255) ++level;
            row[x] = (uint8_t)level;
        }
    }
}

// Stretches of 64 to 1063 equal bytes: runs of 126 and their rests.
void MakeRuns(BenchImage* image, int32_t height) {
    Shape(image, "runs8_4000", "8-bit 4000 wide, runs of 64 to 1063 equal bytes", 4000, height, 8);
    GrayPalette(image);
    Random random(3);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixels.data() + (size_t)y * image->stride;
        uint8_t value = (uint8_t)random.Below(256);
        int32_t x = 0;
        while (x < image->stride) {
            int32_t length = 64 + (int32_t)random.Below(1000);
            if (length > image->stride - x) length = image->stride - x;
            memset(row + x, value, (size_t)length);
            x += length;
            value = (uint8_t)(value + 1 + random.Below(255));
        }
    }
}

// White paper (bit 1, entry 1 white) with thin black lines: a grid of one-pixel verticals
// every 400 columns, two-pixel horizontals every 250 rows, and both diagonals.
void MakeLineArt(BenchImage* image, int32_t height) {
    Shape(image, "lineart1_8000", "1-bit 8000 wide, white with thin black lines", 8000, height, 1);
    image->color_count = 2;
    image->palette = {{0, 0, 0}, {255, 255, 255}};
    const int32_t width = image->width;
    auto black = [&](uint8_t* row, int32_t x) {
        if (x >= 0 && x < width) row[x >> 3] = (uint8_t)(row[x >> 3] & ~(0x80u >> (x & 7)));
    };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixels.data() + (size_t)y * image->stride;
        memset(row, 0xFF, (size_t)image->stride);
        if (y % 250 < 2) {
            memset(row + 10, 0x00, (size_t)image->stride - 20);
            continue;
        }
        for (int32_t x = 200; x < width; x += 400) black(row, x);
        black(row, y % width);
        black(row, width - 1 - y % width);
    }
}

// Rectangles of 100 x 80 pixels, each one of 16 colors.
void MakePalette4(BenchImage* image, int32_t height) {
    Shape(image, "pal4_4000", "4-bit 4000 wide, blocks of 16 colors", 4000, height, 4);
    image->color_count = 16;
    Random colors(4);
    for (int i = 0; i < 16; ++i) {
        image->palette.push_back({(uint8_t)colors.Below(256), (uint8_t)colors.Below(256),
                                  (uint8_t)colors.Below(256)});
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixels.data() + (size_t)y * image->stride;
        for (int32_t x = 0; x < image->stride; ++x) {
            // Two pixels per byte: blocks of 100 pixels are 50 bytes.
            uint64_t block = (uint64_t)(y / 80) * 1000 + (uint64_t)(x / 50);
            uint8_t color = (uint8_t)(Random(block * 7919 + 5).Next() & 15);
            row[x] = (uint8_t)(color << 4 | color);
        }
    }
}

// Value noise: a lattice of random levels every cell pixels, blended linearly between them,
// in -amplitude..amplitude. Integers only, so every machine makes the same bytes.
int32_t LatticeNoise(uint64_t seed, int32_t x, int32_t y, int32_t cell, int32_t amplitude) {
    const int32_t gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
    auto corner = [&](int32_t cx, int32_t cy) {
        Random random(seed * 0x100000001B3ull + (uint64_t)cy * 65537u + (uint64_t)cx);
        return (int32_t)random.Below(2 * (uint32_t)amplitude + 1) - amplitude;
    };
    const int32_t top = corner(gx, gy) * (cell - fx) + corner(gx + 1, gy) * fx;
    const int32_t bottom = corner(gx, gy + 1) * (cell - fx) + corner(gx + 1, gy + 1) * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

int32_t Clamp255(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// A photograph-like scene (a sky gradient, soft colored blobs, grain at two scales and sensor
// noise) quantized to the 8 x 8 x 4 color cube with Floyd-Steinberg error diffusion, as a
// 256-color scan comes out of a quantizer: runs are short and irregular.
void MakeDither(BenchImage* image, int32_t height) {
    Shape(image, "dither8_4000", "8-bit 4000 wide, a generated photo dithered to 256 colors", 4000,
          height, 8);
    const int32_t width = image->width;
    image->color_count = 256;
    image->palette.resize(256);
    for (int i = 0; i < 256; ++i) {
        image->palette[i] = {(uint8_t)((i >> 5) * 255 / 7), (uint8_t)(((i >> 2) & 7) * 255 / 7),
                             (uint8_t)((i & 3) * 255 / 3)};
    }
    struct Blob {
        int32_t x, y, radius, color[3];
    };
    Random random(5);
    std::vector<Blob> blobs(24);
    for (Blob& blob : blobs) {
        blob.x = (int32_t)random.Below((uint32_t)width);
        blob.y = (int32_t)random.Below(4000);  // the same scene at any height
        blob.radius = 150 + (int32_t)random.Below(700);
        for (int32_t& c : blob.color) c = (int32_t)random.Below(256);
    }
    // Errors still to spread, in sixteenths: this row's and the next one's, a pixel of margin each side.
    std::vector<int32_t> here((size_t)(width + 2) * 3, 0), below((size_t)(width + 2) * 3, 0);
    Random grain(6);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->pixels.data() + (size_t)y * image->stride;
        for (int32_t x = 0; x < width; ++x) {
            int32_t color[3] = {60 + 120 * y / 4000, 90 + 100 * x / width, 220 - 140 * y / 4000};
            for (const Blob& blob : blobs) {
                const int64_t dx = x - blob.x, dy = y - blob.y, r2 = (int64_t)blob.radius * blob.radius;
                const int64_t d2 = dx * dx + dy * dy;
                if (d2 >= r2) continue;
                const int32_t weight = (int32_t)((r2 - d2) * 256 / r2);  // 0..256, soft edge
                for (int c = 0; c < 3; ++c) color[c] += (blob.color[c] - color[c]) * weight / 256;
            }
            const int32_t texture = LatticeNoise(7, x, y, 64, 24) + LatticeNoise(8, x, y, 12, 10);
            int32_t index = 0;
            const int32_t levels[3] = {8, 8, 4};
            for (int c = 0; c < 3; ++c) {
                int32_t* error = &here[(size_t)(x + 1) * 3 + (size_t)c];
                const int32_t wanted = Clamp255(color[c] + texture + (int32_t)grain.Below(9) - 4 + *error / 16);
                const int32_t level = (wanted * (levels[c] - 1) + 127) / 255;
                const int32_t spread = (wanted - level * 255 / (levels[c] - 1)) * 16;
                index = index * levels[c] + level;
                error[3] += spread * 7 / 16;
                int32_t* next = &below[(size_t)(x + 1) * 3 + (size_t)c];
                next[-3] += spread * 3 / 16;
                next[0] += spread * 5 / 16;
                next[3] += spread / 16;
            }
            row[x] = (uint8_t)index;
        }
        here.swap(below);
        std::fill(below.begin(), below.end(), 0);
    }
}

struct Sink {
    RowSink sink;
    HostValue context;
};

int32_t WPG_CALL ForwardRow(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t,
                            int32_t row_index, int32_t, HostValue) {
    const Sink* sink = (const Sink*)context;
    return sink->sink(sink->context, row, row_index);
}

int32_t WPG_CALL CountRow(HostValue context, BitmapDescriptor*, const uint8_t*, int32_t, int32_t,
                          int32_t, HostValue) {
    ++*(int32_t*)context;
    return 1;
}

struct Comparison {
    const BenchImage* image;
    int32_t next_row;
    std::string problem;
};

int32_t CompareRow(HostValue context, const uint8_t* row, int32_t row_index) {
    Comparison* comparison = (Comparison*)context;
    const BenchImage& image = *comparison->image;
    if (row_index != comparison->next_row || row_index >= image.height) {
        comparison->problem = "row " + std::to_string(row_index) + " delivered out of order";
        return 2;
    }
    if (memcmp(row, image.Row(row_index), (size_t)image.stride) != 0) {
        comparison->problem = "row " + std::to_string(row_index) + " differs";
        return 2;
    }
    ++comparison->next_row;
    return 1;
}

uint64_t PeakSince(size_t first_call) {
    const std::vector<testkernel::Call>& log = testkernel::Log();
    std::map<int64_t, uint64_t> live;
    uint64_t total = 0, peak = 0;
    for (size_t i = first_call; i < log.size(); ++i) {
        const testkernel::Call& call = log[i];
        if (call.op == testkernel::Op::Alloc && call.c != 0) {
            live[call.c] = (uint64_t)call.a;
            total += (uint64_t)call.a;
            if (total > peak) peak = total;
        } else if (call.op == testkernel::Op::Free) {
            auto found = live.find(call.a);
            if (found != live.end()) {
                total -= found->second;
                live.erase(found);
            }
        }
    }
    return peak;
}

}  // namespace

const std::vector<std::string>& ImageNames() {
    static const std::vector<std::string> names = {"noise8_4000", "photo8_4000", "runs8_4000",
                                                   "lineart1_8000", "pal4_4000", "dither8_4000"};
    return names;
}

BenchImage MakeImage(const std::string& name, int32_t height_override) {
    BenchImage image;
    const int32_t size = name == "lineart1_8000" ? 8000 : 4000;
    const int32_t height = height_override > 0 ? height_override : size;
    if (name == "noise8_4000") MakeNoise(&image, height);
    else if (name == "photo8_4000") MakePhoto(&image, height);
    else if (name == "runs8_4000") MakeRuns(&image, height);
    else if (name == "lineart1_8000") MakeLineArt(&image, height);
    else if (name == "pal4_4000") MakePalette4(&image, height);
    else if (name == "dither8_4000") MakeDither(&image, height);
    return image;
}

const BenchImage& Image(const std::string& name) {
    static std::map<std::string, std::unique_ptr<BenchImage>> made;
    std::unique_ptr<BenchImage>& slot = made[name];
    if (!slot) slot.reset(new BenchImage(MakeImage(name)));
    return *slot;
}

void FillHostBitmap(const BenchImage& image, HostBitmap* bitmap) {
    HostBitmapInit(bitmap, image.width, image.height, image.depth);
    bitmap->descriptor.ColorCount = image.color_count;
    bitmap->descriptor.XResolution = 300;
    bitmap->descriptor.YResolution = 300;
    for (size_t i = 0; i < image.palette.size(); ++i) {
        bitmap->palette[i][PALETTE_RED] = image.palette[i][0];
        bitmap->palette[i][PALETTE_GREEN] = image.palette[i][1];
        bitmap->palette[i][PALETTE_BLUE] = image.palette[i][2];
    }
    if (!image.pixels.empty()) memcpy(bitmap->pixels, image.pixels.data(), image.pixels.size());
}

int32_t SaveToKernel(const BenchImage& image, HostBitmap* source, const std::string& file_name) {
    SaveRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = file_name.c_str();
    request.Bitmap = &source->descriptor;
    request.FileDepth = image.depth;
    request.PrepareRows = HostPrepareRows;
    request.FetchRow = HostFetchRow;
    request.ReleaseRows = HostReleaseRows;
    return fltSave(&request);
}

int32_t LoadFromKernel(const std::string& file_name, const BenchImage& image,
                       uint32_t read_buffer_size, RowSink sink, HostValue context) {
    BitmapDescriptor target;
    memset(&target, 0, sizeof target);
    target.Width = image.width;
    target.Height = image.height;
    target.BitsPerPixel = image.depth;
    int32_t rows = 0;
    Sink forward = {sink, context};
    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = file_name.c_str();
    request.Bitmap = &target;
    request.ReadBufferSize = read_buffer_size;
    if (sink != nullptr) {
        request.RowCallback = ForwardRow;
        request.CallbackContext = (HostValue)&forward;
    } else {
        request.RowCallback = CountRow;
        request.CallbackContext = (HostValue)&rows;
    }
    return fltLoad(&request);
}

std::string CheckRoundTrip(const BenchImage& image, uint32_t read_buffer_size) {
    const std::string file_name = "roundtrip_" + image.name + ".wpg";
    HostBitmap source;
    FillHostBitmap(image, &source);
    const int32_t saved = SaveToKernel(image, &source, file_name);
    HostBitmapFree(&source);
    if (saved != 1) return "fltSave returned " + std::to_string(saved);
    Comparison comparison = {&image, 0, ""};
    const int32_t loaded = LoadFromKernel(file_name, image, read_buffer_size, CompareRow,
                                          (HostValue)&comparison);
    testkernel::PutFile(file_name, {});
    if (!comparison.problem.empty()) return comparison.problem;
    if (loaded != 1) return "fltLoad returned " + std::to_string(loaded);
    if (comparison.next_row != image.height) {
        return std::to_string(comparison.next_row) + " rows delivered of " +
               std::to_string(image.height);
    }
    if (testkernel::LiveBlocks() != 0 || testkernel::OpenHandles() != 0) {
        return "blocks or handles left over";
    }
    return "";
}

PeakBlocks MeasurePeakBlocks(const BenchImage& image, uint32_t read_buffer_size) {
    PeakBlocks peak;
    const std::string file_name = "peak_" + image.name + ".wpg";
    HostBitmap source;
    FillHostBitmap(image, &source);
    testkernel::SetLogging(true);
    size_t first = testkernel::Log().size();
    SaveToKernel(image, &source, file_name);
    peak.save = PeakSince(first);
    first = testkernel::Log().size();
    LoadFromKernel(file_name, image, read_buffer_size, nullptr, 0);
    peak.load = PeakSince(first);
    testkernel::SetLogging(false);
    HostBitmapFree(&source);
    testkernel::PutFile(file_name, {});
    return peak;
}

}  // namespace wpgbench
