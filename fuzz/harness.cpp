#include "fuzz/harness.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#include "tests/support/recording_host.h"
#include "tests/testkernel/test_kernel.h"

// The sanitizers' allocator statistics and hooks; absent (null) in a build without them.
extern "C" {
size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, size_t),
                                              void (*on_free)(const volatile void*)) __attribute__((weak));
}

namespace wpgfuzz {
namespace {

std::atomic<bool> heap_watched{false};
std::atomic<size_t> heap_base{0}, heap_top{0};

bool HeapKnown() {
    return __sanitizer_get_current_allocated_bytes != nullptr &&
           __sanitizer_install_malloc_and_free_hooks != nullptr;
}

// Every allocation may be the new top; frees only lower the level.
void NoteAllocation(const volatile void*, size_t) {
    if (!heap_watched.load(std::memory_order_relaxed)) return;
    const size_t now = __sanitizer_get_current_allocated_bytes();
    size_t top = heap_top.load(std::memory_order_relaxed);
    while (now > top && !heap_top.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
}

void NoteFree(const volatile void*) {}

}  // namespace

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    testkernel::SetLogging(false);
    testkernel::ReuseLargeBlocks(true);
}

void Fresh() {
    Start();
    wpgtest::ResetAll();
    testkernel::SetLogging(false);
}

Run::~Run() {
    if (end_ != nullptr) end_();
    Fresh();
}

void Require(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    fflush(stderr);
    abort();
}

void Note(const char* format, ...) {
    static const bool verbose = getenv("WPG_FUZZ_VERBOSE") != nullptr;
    if (!verbose) return;
    va_list arguments;
    va_start(arguments, format);
#ifdef __MINGW32__
    __mingw_vfprintf(stderr, format, arguments);  // msvcrt's own knows no %zu
#else
    vfprintf(stderr, format, arguments);
#endif
    va_end(arguments);
    fputc('\n', stderr);
}

void StartHeapPeak() {
    if (!HeapKnown()) return;
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
    (void)hooked;
    const size_t now = __sanitizer_get_current_allocated_bytes();
    heap_base = now;
    heap_top = now;
    heap_watched = true;
}

size_t HeapPeak() {
    if (!HeapKnown() || !heap_watched) return 0;
    heap_watched = false;
    return heap_top - heap_base;
}

void RequireReleased(const char* where) {
    if (testkernel::LiveBlocks() != 0) {
        fprintf(stderr, "%s: %d block(s) of the module still live\n", where, testkernel::LiveBlocks());
        abort();
    }
    if (testkernel::OpenHandles() != 0) {
        fprintf(stderr, "%s: %d handle(s) of the module still open\n", where, testkernel::OpenHandles());
        abort();
    }
}

LoadChoices TakeLoadChoices(Tail* tail) {
    LoadChoices choices;
    choices.buffer = tail->Word();
    choices.depth = tail->Byte();
    choices.size_how = tail->Byte();
    choices.width = tail->Word();
    choices.height = tail->Word();
    choices.order_code = (int8_t)tail->Byte();
    choices.fault_kind = tail->Byte();
    choices.fault_at = tail->Byte();
    return choices;
}

int32_t TargetSize(uint8_t how, uint16_t value, int32_t file_value) {
    switch (how & 3) {
        case 0: return file_value;
        case 1: return value;
        case 2: return 0;
        default: return -(int32_t)value - 1;
    }
}

}  // namespace wpgfuzz
