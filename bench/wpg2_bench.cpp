// In-process benchmarks of the second module's fltLoad on the test kernel's in-memory files,
// each beside a memcpy of the same row bytes row by row, with the figures given as ratios to
// it. The inputs are the first module's benchmark images written as WPG 2 files, run-length
// coded by the test support's encoder (every code) and one uncompressed.
//
//   wpg2_bench [--benchmark_filter=...] [other Google Benchmark flags]
//
// Every input is first loaded once and compared row by row with its image.
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_images.h"
#include "bench/bench_report.h"
#include "tests/support/wpg2_file_builder.h"
#include "tests/testkernel/test_kernel.h"
#include "modules/wpg2/image_loader.h"

namespace {

using wpgbench::BenchImage;

const uint32_t kReadBufferSize = 64 * 1024;

struct Input {
    std::string name;       // the image's name, with "_none" when uncompressed
    std::string image;
    int compression;
};

std::vector<Input> Inputs() {
    std::vector<Input> inputs;
    for (const std::string& name : wpgbench::ImageNames()) inputs.push_back({name, name, 1});
    inputs.push_back({"noise8_4000_none", "noise8_4000", 0});
    return inputs;
}

// The image as a WPG 2 file in the test kernel, written once.
const std::string& FileOf(const Input& input) {
    static std::map<std::string, std::string> names;
    std::string& name = names[input.name];
    if (name.empty()) {
        const BenchImage& image = wpgbench::Image(input.image);
        std::vector<wpgtest::Bytes> rows;
        for (int32_t y = 0; y < image.height; ++y) rows.emplace_back(image.Row(y), image.Row(y) + image.stride);
        wpgtest::Bytes data;
        if (input.compression == 1) {
            data = wpgtest::Wpg2EncodeRows(rows);
        } else {
            data.assign(image.pixels.begin(), image.pixels.end());
        }
        wpgtest::Wpg2Builder file;
        file.Palette(0, image.palette).Bitmap(300, 300);
        file.BitmapData((uint16_t)image.width, (uint16_t)image.height, wpgtest::Wpg2DepthCode(image.depth),
                        (uint8_t)input.compression, data).End();
        name = "wpg2_" + input.name + ".wpg";
        testkernel::PutFile(name, file.bytes);
    }
    return name;
}

struct Check {
    const BenchImage* image;
    int32_t next_row;
    bool same;
};

int32_t WPG_CALL CountRow(HostValue context, BitmapDescriptor*, const uint8_t*, int32_t, int32_t, int32_t, HostValue) {
    ++*(int32_t*)context;
    return 1;
}

int32_t WPG_CALL CompareRow(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t, int32_t row_index,
                            int32_t, HostValue) {
    Check* check = (Check*)context;
    if (row_index != check->next_row++ || memcmp(row, check->image->Row(row_index), (size_t)check->image->stride) != 0) {
        check->same = false;
    }
    return 1;
}

int32_t LoadFile(const std::string& file, const BenchImage& image, RowCallbackFunction callback, HostValue context) {
    BitmapDescriptor target;
    memset(&target, 0, sizeof target);
    target.Width = image.width;
    target.Height = image.height;
    target.BitsPerPixel = image.depth;
    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = file.c_str();
    request.Bitmap = &target;
    request.ReadBufferSize = kReadBufferSize;
    request.RowCallback = callback;
    request.CallbackContext = context;
    return RunWpg2ImageLoad(&request);
}

bool Verified(benchmark::State& state, const Input& input) {
    static std::map<std::string, bool> checked;
    auto found = checked.find(input.name);
    if (found == checked.end()) {
        const BenchImage& image = wpgbench::Image(input.image);
        Check check = {&image, 0, true};
        const int32_t result = LoadFile(FileOf(input), image, CompareRow, (HostValue)&check);
        found = checked.emplace(input.name, result == 1 && check.same && check.next_row == image.height).first;
    }
    if (!found->second) state.SkipWithError("the load does not give the image's rows back");
    return found->second;
}

void MemcpyRows(benchmark::State& state, const Input& input) {
    const BenchImage& image = wpgbench::Image(input.image);
    std::vector<uint8_t> destination(image.pixels.size(), 1);
    wpgbench::CopyRows(state, image, destination.data());
}

// A host that keeps nothing: the figure is the module's own cost.
void Load(benchmark::State& state, const Input& input) {
    if (!Verified(state, input)) return;
    const BenchImage& image = wpgbench::Image(input.image);
    const std::string& file = FileOf(input);
    for (auto _ : state) {
        int32_t rows = 0;
        if (LoadFile(file, image, CountRow, (HostValue)&rows) != 1) {
            state.SkipWithError("fltLoad failed");
            break;
        }
    }
    wpgbench::SetRowBytesProcessed(state, image);
}

void PrintRatios(const std::map<std::string, double>& seconds) {
    printf("\nRow bytes per second of the WPG 2 load, and as a ratio to memcpy of the same rows\n\n");
    printf("%-18s %9s %10s | %10s %6s | %8s\n", "input", "row MB", "memcpy", "wpg2 load", "ratio", "file MB");
    for (const Input& input : Inputs()) {
        const BenchImage& image = wpgbench::Image(input.image);
        const double megabytes = (double)image.RowBytes() / 1e6;
        const auto copy = seconds.find("memcpy/" + input.name);
        const auto load = seconds.find("wpg2_load/" + input.name);
        if (copy == seconds.end() || load == seconds.end()) continue;
        const double copy_rate = megabytes / copy->second, load_rate = megabytes / load->second;
        printf("%-18s %9.1f %10.0f | %10.0f %6.3f | %8.2f\n", input.name.c_str(), megabytes, copy_rate, load_rate,
               load_rate / copy_rate, (double)testkernel::FileSize(FileOf(input)) / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    testkernel::SetLogging(false);
    for (const Input& input : Inputs()) {
        benchmark::RegisterBenchmark(("memcpy/" + input.name).c_str(), MemcpyRows, input)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("wpg2_load/" + input.name).c_str(), Load, input)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    wpgbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.seconds);
    benchmark::Shutdown();
    return 0;
}
