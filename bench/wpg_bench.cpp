// In-process benchmarks of fltLoad and fltSave on the test kernel's in-memory files, each
// beside a memcpy of the same row bytes row by row, with the figures given as ratios to it.
//
//   wpg_bench [--benchmark_filter=...] [other Google Benchmark flags]
//   wpg_bench --write-inputs DIR     writes DIR/<name>.wpg for every input, and stops
//   wpg_bench --write-inputs DIR --quarter   the same at a quarter of the height
//
// Every benchmark first checks that its input goes through fltSave and fltLoad exactly.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_images.h"
#include "bench/bench_report.h"
#include "tests/testkernel/test_kernel.h"

namespace {

using wpgbench::BenchImage;

const uint32_t kReadBufferSize = 64 * 1024;

// The round trip of each input, checked once before its first timing.
bool Verified(benchmark::State& state, const BenchImage& image) {
    static std::map<std::string, std::string> checked;
    auto found = checked.find(image.name);
    if (found == checked.end()) {
        found = checked.emplace(image.name, wpgbench::CheckRoundTrip(image, kReadBufferSize)).first;
    }
    if (found->second.empty()) return true;
    state.SkipWithError(("round trip not exact: " + found->second).c_str());
    return false;
}

// The input saved once by the module, as the load benchmarks read it.
const std::string& SavedFile(const BenchImage& image) {
    static std::map<std::string, std::string> names;
    std::string& name = names[image.name];
    if (name.empty()) {
        name = "load_" + image.name + ".wpg";
        HostBitmap source;
        wpgbench::FillHostBitmap(image, &source);
        wpgbench::SaveToKernel(image, &source, name);
        HostBitmapFree(&source);
    }
    return name;
}

std::vector<uint8_t>& Destination(const BenchImage& image) {
    static std::map<std::string, std::vector<uint8_t>> buffers;
    std::vector<uint8_t>& buffer = buffers[image.name];
    if (buffer.size() != image.pixels.size()) buffer.assign(image.pixels.size(), 1);
    return buffer;
}

void MemcpyRows(benchmark::State& state, const std::string& name) {
    const BenchImage& image = wpgbench::Image(name);
    if (!Verified(state, image)) return;
    wpgbench::CopyRows(state, image, Destination(image).data());
}

// A host that keeps nothing: the figure is the module's own cost.
void Load(benchmark::State& state, const std::string& name) {
    const BenchImage& image = wpgbench::Image(name);
    if (!Verified(state, image)) return;
    const std::string& file = SavedFile(image);
    for (auto _ : state) {
        int32_t result = wpgbench::LoadFromKernel(file, image, kReadBufferSize, nullptr, 0);
        if (result != 1) {
            state.SkipWithError("fltLoad failed");
            break;
        }
    }
    wpgbench::SetRowBytesProcessed(state, image);
}

struct Store {
    uint8_t* pixels;
    size_t stride;
};

int32_t StoreRow(HostValue context, const uint8_t* row, int32_t row_index) {
    const Store* store = (const Store*)context;
    memcpy(store->pixels + (size_t)row_index * store->stride, row, store->stride);
    return 1;
}

// A host that copies every row into its bitmap, as a real one does.
void LoadStore(benchmark::State& state, const std::string& name) {
    const BenchImage& image = wpgbench::Image(name);
    if (!Verified(state, image)) return;
    const std::string& file = SavedFile(image);
    Store store = {Destination(image).data(), (size_t)image.stride};
    for (auto _ : state) {
        int32_t result = wpgbench::LoadFromKernel(file, image, kReadBufferSize, StoreRow,
                                                  (HostValue)&store);
        if (result != 1) {
            state.SkipWithError("fltLoad failed");
            break;
        }
    }
    wpgbench::SetRowBytesProcessed(state, image);
}

void Save(benchmark::State& state, const std::string& name) {
    const BenchImage& image = wpgbench::Image(name);
    if (!Verified(state, image)) return;
    HostBitmap source;
    wpgbench::FillHostBitmap(image, &source);
    const std::string file = "save_" + image.name + ".wpg";
    for (auto _ : state) {
        if (wpgbench::SaveToKernel(image, &source, file) != 1) {
            state.SkipWithError("fltSave failed");
            break;
        }
    }
    HostBitmapFree(&source);
    wpgbench::SetRowBytesProcessed(state, image);
}

const char* const kKinds[] = {"memcpy", "load", "load_store", "save"};

void PrintRatios(const std::map<std::string, double>& seconds) {
    printf("\nRow bytes per second, and as a ratio to memcpy of the same rows row by row\n");
    printf("(MB = 10^6 bytes; load: a host that keeps nothing; load_store: a host that copies every row)\n\n");
    printf("%-14s %9s %10s | %10s %6s | %10s %6s | %10s %6s | %8s\n", "input", "row MB", "memcpy",
           "load", "ratio", "load_store", "ratio", "save", "ratio", "file MB");
    for (const std::string& name : wpgbench::ImageNames()) {
        const BenchImage& image = wpgbench::Image(name);
        const double megabytes = (double)image.RowBytes() / 1e6;
        double rate[4] = {0, 0, 0, 0};
        bool any = false;
        for (int k = 0; k < 4; ++k) {
            auto found = seconds.find(std::string(kKinds[k]) + "/" + name);
            if (found != seconds.end() && found->second > 0) {
                rate[k] = megabytes / found->second;
                any = true;
            }
        }
        if (!any) continue;
        const uint64_t file_size = testkernel::FileSize("load_" + name + ".wpg");
        printf("%-14s %9.1f %10.0f |", name.c_str(), megabytes, rate[0]);
        for (int k = 1; k < 4; ++k) {
            if (rate[k] > 0 && rate[0] > 0) {
                printf(" %10.0f %6.3f |", rate[k], rate[k] / rate[0]);
            } else {
                printf(" %10s %6s |", "-", "-");
            }
        }
        printf(" %8.2f\n", (double)file_size / 1e6);
    }
}

// The module's blocks depend on the width alone: the same image at a quarter of its height
// must need exactly as much.
void PrintPeakBlocks() {
    printf("\nLargest total of the module's kernel blocks live at once (bytes)\n\n");
    printf("%-14s %12s %12s %12s %12s\n", "input", "save H", "save H/4", "load H", "load H/4");
    for (const std::string& name : wpgbench::ImageNames()) {
        const BenchImage& image = wpgbench::Image(name);
        const BenchImage quarter = wpgbench::MakeImage(name, image.height / 4);
        const wpgbench::PeakBlocks full = wpgbench::MeasurePeakBlocks(image, kReadBufferSize);
        const wpgbench::PeakBlocks part = wpgbench::MeasurePeakBlocks(quarter, kReadBufferSize);
        printf("%-14s %12llu %12llu %12llu %12llu%s\n", name.c_str(), (unsigned long long)full.save,
               (unsigned long long)part.save, (unsigned long long)full.load,
               (unsigned long long)part.load,
               full.save == part.save && full.load == part.load ? "" : "  DEPENDS ON HEIGHT");
    }
}

int WriteInputs(const std::string& folder, bool quarter) {
    // The folder is made when missing, as the user named where the inputs go.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        fprintf(stderr, "wpg_bench: cannot make %s: %s\n", folder.c_str(), made.message().c_str());
        return 1;
    }
    for (const std::string& name : wpgbench::ImageNames()) {
        const BenchImage image = wpgbench::MakeImage(name, quarter ? wpgbench::Image(name).height / 4 : 0);
        const std::string file = "write_" + name + ".wpg";
        HostBitmap source;
        wpgbench::FillHostBitmap(image, &source);
        const int32_t result = wpgbench::SaveToKernel(image, &source, file);
        HostBitmapFree(&source);
        const std::string path = folder + "/" + name + ".wpg";
        FILE* out = fopen(path.c_str(), "wb");
        const std::vector<uint8_t> bytes = testkernel::File(file);
        bool written = out != nullptr && result == 1 &&
                       fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out != nullptr && fclose(out) != 0) written = false;
        if (!written) {
            fprintf(stderr, "wpg_bench: cannot write %s\n", path.c_str());
            return 1;
        }
        testkernel::PutFile(file, {});
        printf("%s  %s\n", path.c_str(), image.what.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    testkernel::SetLogging(false);
    if ((argc == 3 || (argc == 4 && strcmp(argv[3], "--quarter") == 0)) &&
        strcmp(argv[1], "--write-inputs") == 0) {
        return WriteInputs(argv[2], argc == 4);
    }

    for (const std::string& name : wpgbench::ImageNames()) {
        benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), MemcpyRows, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/" + name).c_str(), Load, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load_store/" + name).c_str(), LoadStore, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("save/" + name).c_str(), Save, name)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifdef __VERSION__
    printf("compiler: %s\n", __VERSION__);
#endif
    wpgbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.seconds);
    PrintPeakBlocks();
    benchmark::Shutdown();
    return 0;
}
