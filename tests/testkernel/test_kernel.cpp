#include "tests/testkernel/test_kernel.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <sstream>

// Poisoning of the blocks kept for reuse, a no-op without the address sanitizer.
#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include "wpgfilter/kernel_services.h"

namespace testkernel {
namespace {

struct MemoryFile {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    bool count_only = false;
};

struct OpenFile {
    std::string name;
    int64_t position = 0;
    bool host_owned = false;
    MemoryFile* file = nullptr;  // the file of that name, found once at the open
};

struct State {
    std::map<std::string, MemoryFile> files;
    std::map<int32_t, OpenFile> handles;
    std::map<void*, uint32_t> blocks;  // the module's live blocks and their sizes
    std::vector<Call> log;
    bool logging = true;
    int calls_made = 0;
    int fail_call_number = 0;
    Op fail_op = Op::Open;
    int fail_nth = 0;
    int counts[12] = {};
    int32_t next_handle = 3;
    uint64_t write_limit = UINT64_MAX;
    uint64_t written = 0;
    std::vector<uint8_t> last_palette;
};

State* state = nullptr;

State& S() {
    if (state == nullptr) state = new State();
    return *state;
}

// A copied state's handles point at the copy's own files.
void FindFiles(State& s) {
    for (auto& entry : s.handles) entry.second.file = &s.files[entry.second.name];
}

// Counts the call and says whether it is the one chosen to fail.
bool Fails(Op op) {
    State& s = S();
    ++s.calls_made;
    int nth = ++s.counts[(int)op];
    if (s.fail_call_number != 0 && s.calls_made == s.fail_call_number) return true;
    return s.fail_nth != 0 && s.fail_op == op && nth == s.fail_nth;
}

// Large blocks the module gave back, kept poisoned for its next allocation of the same size
// when reuse is on (see ReuseLargeBlocks).
struct KeptBlock {
    void* block;
    uint32_t size;
};
const uint32_t kLargeBlock = 1u << 15;
const int kKeptBlocks = 4;
KeptBlock kept_blocks[kKeptBlocks];
int kept_count = 0;
bool reuse_blocks = false;

void* Allocate(uint32_t size) {
    for (int i = 0; i < kept_count; ++i) {
        if (kept_blocks[i].size != size) continue;
        void* block = kept_blocks[i].block;
        kept_blocks[i] = kept_blocks[--kept_count];
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        return block;
    }
    return malloc(size > 0 ? size : 1);
}

void Release(void* block, uint32_t size) {
    if (!reuse_blocks || size < kLargeBlock) {
        free(block);
        return;
    }
    if (kept_count == kKeptBlocks) free(kept_blocks[--kept_count].block);
    ASAN_POISON_MEMORY_REGION(block, size);
    kept_blocks[kept_count++] = KeptBlock{block, size};
}

void Append(Call call) {
    if (S().logging) S().log.push_back(std::move(call));
}

// A call of numbers only, made into a Call just when the log is on (the fuzzers run without).
void AppendNumbers(Op op, int64_t a, int64_t b, int64_t c, int64_t result) {
    if (S().logging) S().log.push_back(Call{op, a, b, c, "", {}, result});
}

}  // namespace

const char* OpName(Op op) {
    static const char* const names[] = {"KernelOpen",   "KernelClose",  "KernelRead",
                                        "KernelSeek",   "KernelWrite",  "KernelAlloc",
                                        "KernelFree",   "KernelSetPalette", "RowCallback",
                                        "PrepareRows",  "FetchRow",     "ReleaseRows"};
    return names[(int)op];
}

void Reset() {
    State& s = S();
    for (const auto& block : s.blocks) free(block.first);
    s = State();
}

void PutFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    PutFile(name, bytes.data(), bytes.size());
}

void PutFile(const std::string& name, const uint8_t* bytes, size_t size) {
    MemoryFile& file = S().files[name];
    file.bytes.assign(bytes, bytes + size);
    file.size = size;
    file.count_only = false;
}

bool HasFile(const std::string& name) { return S().files.count(name) != 0; }

std::vector<uint8_t> File(const std::string& name) {
    auto found = S().files.find(name);
    return found == S().files.end() ? std::vector<uint8_t>() : found->second.bytes;
}

uint64_t FileSize(const std::string& name) {
    auto found = S().files.find(name);
    return found == S().files.end() ? 0 : found->second.size;
}

void MakeCountOnly(const std::string& name) {
    MemoryFile& file = S().files[name];
    file.count_only = true;
    file.bytes.clear();
}

int32_t OpenForHost(const std::string& name) {
    State& s = S();
    if (!s.files.count(name)) return -1;
    int32_t handle = s.next_handle++;
    s.handles[handle] = OpenFile{name, 0, true, &s.files[name]};
    return handle;
}

void CloseForHost(int32_t handle) { S().handles.erase(handle); }

int64_t PositionOf(int32_t handle) {
    auto found = S().handles.find(handle);
    return found == S().handles.end() ? -1 : found->second.position;
}

const std::vector<Call>& Log() { return S().log; }
const std::vector<uint8_t>& LastPalette() { return S().last_palette; }
void SetLogging(bool enabled) { S().logging = enabled; }
void Record(const Call& call) { Append(call); }

std::string Describe(const Call& call) {
    std::ostringstream text;
    text << OpName(call.op) << "(";
    if (call.op == Op::Open) text << '"' << call.name << "\", ";
    text << call.a << ", " << call.b << ", " << call.c << ") = " << call.result;
    return text.str();
}

std::string DescribeLog() {
    std::string text;
    for (const Call& call : S().log) text += Describe(call) + "\n";
    return text;
}

void FailNth(Op op, int n) {
    S().fail_op = op;
    S().fail_nth = n;
}
void FailCallNumber(int k) { S().fail_call_number = k; }
int CallsMade() { return S().calls_made; }
void RestartCounting() {
    S().calls_made = 0;
    for (int& count : S().counts) count = 0;
}
bool TakeFault(Op op) { return Fails(op); }
void LimitWrites(uint64_t total_bytes) { S().write_limit = total_bytes; }

namespace {
State& Kept() {
    static State* kept = new State();
    return *kept;
}
}  // namespace

void SaveState() {
    Kept() = S();
    FindFiles(Kept());
}

void RestoreState() {
    for (const auto& block : S().blocks) {
        if (!Kept().blocks.count(block.first)) free(block.first);
    }
    S() = Kept();
    FindFiles(S());
}

bool FaultArmed() {
    const State& s = S();
    return s.fail_call_number != 0 || s.fail_nth != 0 || s.write_limit != UINT64_MAX;
}

int LiveBlocks() { return (int)S().blocks.size(); }

void ReuseLargeBlocks(bool enabled) { reuse_blocks = enabled; }

int OpenHandles() {
    int count = 0;
    for (const auto& entry : S().handles) count += entry.second.host_owned ? 0 : 1;
    return count;
}

int Count(Op op) { return S().counts[(int)op]; }

}  // namespace testkernel

using testkernel::Call;
using testkernel::Op;

extern "C" {

int32_t WPG_CALL KernelOpen(const char* file_name, int32_t flags, int32_t permission) {
    testkernel::State& s = testkernel::S();
    Call call{Op::Open, flags, permission, 0, file_name ? file_name : "", {}, -1};
    bool fails = testkernel::Fails(Op::Open);
    if (!fails && file_name != nullptr) {
        auto found = s.files.find(file_name);
        if ((flags & 0x100) != 0) {
            // Created when missing, emptied when it exists (keeping a count-only mark).
            testkernel::MemoryFile& file = s.files[file_name];
            file.bytes.clear();
            file.size = 0;
            call.result = s.next_handle++;
        } else if (found != s.files.end()) {
            call.result = s.next_handle++;
        }
        if (call.result != -1) {
            s.handles[(int32_t)call.result] = testkernel::OpenFile{file_name, 0, false, &s.files[file_name]};
        }
    }
    testkernel::Append(call);
    return (int32_t)call.result;
}

int32_t WPG_CALL KernelClose(int32_t handle) {
    testkernel::State& s = testkernel::S();
    testkernel::Fails(Op::Close);
    auto found = s.handles.find(handle);
    int32_t result = found == s.handles.end() ? -1 : 0;
    if (found != s.handles.end()) s.handles.erase(found);
    testkernel::AppendNumbers(Op::Close, handle, 0, 0, result);
    return result;
}

int32_t WPG_CALL KernelRead(int32_t handle, void* buffer, uint32_t count) {
    testkernel::State& s = testkernel::S();
    bool fails = testkernel::Fails(Op::Read);
    int32_t result = -1;
    auto found = s.handles.find(handle);
    if (found != s.handles.end()) {
        testkernel::MemoryFile& file = *found->second.file;
        int64_t position = found->second.position;
        uint64_t available = (uint64_t)position < file.bytes.size() ? file.bytes.size() - position : 0;
        uint64_t transfer = count < available ? count : available;
        if (fails) transfer /= 2;
        if (transfer > 0) memcpy(buffer, file.bytes.data() + position, (size_t)transfer);
        found->second.position += (int64_t)transfer;
        result = (int32_t)transfer;
    }
    testkernel::AppendNumbers(Op::Read, handle, (int64_t)count, 0, result);
    return result;
}

int32_t WPG_CALL KernelSeek(int32_t handle, int32_t offset, int32_t origin) {
    testkernel::State& s = testkernel::S();
    bool fails = testkernel::Fails(Op::Seek);
    int32_t result = -1;
    auto found = s.handles.find(handle);
    if (found != s.handles.end() && !fails) {
        int64_t base = origin == 1 ? found->second.position : 0;
        int64_t position = base + offset;
        if (position >= 0 && position <= 0x7FFFFFFF) {
            found->second.position = position;
            result = (int32_t)position;
        }
    }
    testkernel::AppendNumbers(Op::Seek, handle, offset, origin, result);
    return result;
}

int32_t WPG_CALL KernelWrite(int32_t handle, const void* buffer, uint32_t count) {
    testkernel::State& s = testkernel::S();
    bool fails = testkernel::Fails(Op::Write);
    int32_t result = -1;
    auto found = s.handles.find(handle);
    if (found != s.handles.end()) {
        testkernel::MemoryFile& file = *found->second.file;
        uint64_t transfer = count;
        if (fails) transfer /= 2;
        uint64_t room = s.write_limit - s.written;
        if (transfer > room) transfer = room;
        uint64_t position = (uint64_t)found->second.position;
        uint64_t end = position + transfer;
        if (!file.count_only) {
            if (file.bytes.size() < end) file.bytes.resize((size_t)end);
            if (transfer > 0) memcpy(file.bytes.data() + position, buffer, (size_t)transfer);
        }
        if (file.size < end) file.size = end;
        s.written += transfer;
        found->second.position = (int64_t)end;
        result = (int32_t)transfer;
    }
    testkernel::AppendNumbers(Op::Write, handle, (int64_t)count, 0, result);
    return result;
}

void* WPG_CALL KernelAlloc(uint32_t size) {
    testkernel::State& s = testkernel::S();
    void* block = nullptr;
    if (!testkernel::Fails(Op::Alloc)) {
        // Filled with a pattern so that a reader of unset bytes shows up in the results.
        block = testkernel::Allocate(size);
        if (block != nullptr) {
            memset(block, 0xA5, size);
            s.blocks[block] = size;
        }
    }
    testkernel::AppendNumbers(Op::Alloc, (int64_t)size, 0, (int64_t)(uintptr_t)block, block != nullptr ? 1 : 0);
    return block;
}

void WPG_CALL KernelFree(void* block) {
    testkernel::State& s = testkernel::S();
    testkernel::Fails(Op::Free);
    auto found = s.blocks.find(block);
    const bool known = found != s.blocks.end();
    if (known) {
        testkernel::Release(block, found->second);
        s.blocks.erase(found);
    }
    testkernel::AppendNumbers(Op::Free, (int64_t)(uintptr_t)block, 0, 0, known ? 0 : -1);
}

int32_t WPG_CALL KernelSetPalette(BitmapDescriptor* bitmap, const uint8_t* entries, int32_t count) {
    testkernel::State& s = testkernel::S();
    testkernel::Fails(Op::SetPalette);
    s.last_palette.clear();
    if (entries != nullptr && count > 0) s.last_palette.assign(entries, entries + (size_t)count * 4);
    if (s.logging) s.log.push_back(Call{Op::SetPalette, (int64_t)(uintptr_t)bitmap, count, 0, "", s.last_palette, 1});
    return 1;
}

}  // extern "C"
