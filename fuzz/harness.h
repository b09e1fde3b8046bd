// Shared harness of the fuzz targets: parameters taken from the input's last bytes, the test
// kernel set up for speed, and the resource checks every target makes after each call.
//
// Each target is one LLVMFuzzerTestOneInput over these helpers. The same sources build into a
// libFuzzer program (clang, WPG_BUILD_FUZZERS) and into a replay program that runs corpus
// files and crashers as ordinary regression tests.
#ifndef WPG_FUZZ_HARNESS_H
#define WPG_FUZZ_HARNESS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace wpgfuzz {

// Takes parameters from the end of the input; what is left in front is the payload.
// An exhausted input yields zeros, so every input is a valid one.
struct Tail {
    const uint8_t* data;
    size_t size;
    Tail(const uint8_t* d, size_t s) : data(d), size(s) {}
    uint8_t Byte() { return size > 0 ? data[--size] : 0; }
    uint16_t Word() {
        uint16_t low = Byte();
        return (uint16_t)(low | (Byte() << 8));
    }
    std::vector<uint8_t> Rest() const { return std::vector<uint8_t>(data, data + size); }
};

// What the load targets take from the end of an input, in this order (the seed writers'
// LoadTail writes them); what is left in front is the file.
struct LoadChoices {
    uint16_t buffer;     // 0x8000 + a row of the target's table of sizes, or a size below 0x8000
    uint8_t depth;       // the target's BitsPerPixel, from the target's table
    uint8_t size_how;    // bits 0-1 the target's Width, bits 2-3 its Height, as TargetSize takes
    uint16_t width;
    uint16_t height;
    int8_t order_code;
    uint8_t fault_kind;
    uint8_t fault_at;
};
LoadChoices TakeLoadChoices(Tail* tail);
// A target size by how & 3: the file's own, the chosen value, 0, or a negative one.
int32_t TargetSize(uint8_t how, uint16_t value, int32_t file_value);

// Once per process: the test kernel's log off (a fuzzer never reads it).
void Start();
// Resets the test kernel and the recording host, keeping the log off.
void Fresh();

// One input's run, from a fresh kernel and host to a reset one at whatever return ends it,
// with the target's own state dropped by end: the input frees every block it took, since
// libFuzzer runs an input again, and then under the leak checker, when it ends holding more.
class Run {
  public:
    explicit Run(void (*end)() = nullptr) : end_(end) { Fresh(); }
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

  private:
    void (*end_)();
};

// Aborts with the message when the condition fails; the fuzzer reports the input.
void Require(bool condition, const char* what);
// Prints when WPG_FUZZ_VERBOSE is set (replaying one input by hand). The formats are C99's
// (%zu) on every target: mingw's printf attribute would check them against msvcrt's.
#ifdef __MINGW32__
void Note(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
// No block of the module's and no handle of its own left: to be checked after every call.
void RequireReleased(const char* where);

// The heap's high-water mark over part of a run, read from the sanitizer's allocator: the most
// bytes held at once since StartHeapPeak, above what was held then. 0 in a build without one.
void StartHeapPeak();
size_t HeapPeak();

}  // namespace wpgfuzz

#define WPG_REQUIRE(condition) ::wpgfuzz::Require((condition), #condition)

#endif
