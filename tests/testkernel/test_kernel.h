// The test kernel: the eight kernel services over files held in memory, with a log of every
// call (and of the host-function calls that tests record in the same sequence), counters of
// live blocks and open handles, and faults injected at a chosen call.
//
// Tests link the module's code against it instead of the real kernel. One test at a time:
// Reset() gives a clean kernel with no files, no log and no faults.
#ifndef WPG_TESTS_TEST_KERNEL_H
#define WPG_TESTS_TEST_KERNEL_H

#include <stdint.h>

#include <string>
#include <vector>

#include "wpgfilter/host_records.h"

namespace testkernel {

enum class Op {
    Open, Close, Read, Seek, Write, Alloc, Free, SetPalette,  // kernel services
    RowCallback, PrepareRows, FetchRow, ReleaseRows           // host functions, recorded by tests
};

const char* OpName(Op op);

struct Call {
    Op op;
    // The arguments as numbers (handle, count, offset, flags ...); Alloc keeps the block's
    // address in c and Free takes it in a, so a test can tell which block went back when.
    int64_t a = 0, b = 0, c = 0;
    std::string name;             // Open: the file name
    std::vector<uint8_t> bytes;   // SetPalette: the entries; RowCallback (when recorded): the row
    int64_t result = 0;
};

// What a failing call does: Open gives -1, Alloc null, Read and Write transfer and report
// half of what they otherwise would (rounded down), Seek gives -1 and does not move. A host
// function reports failure with the value its test chose.
void Reset();

// Files in memory. A count-only file keeps its size but not its bytes, for huge saves.
void PutFile(const std::string& name, const std::vector<uint8_t>& bytes);
void PutFile(const std::string& name, const uint8_t* bytes, size_t size);
bool HasFile(const std::string& name);
std::vector<uint8_t> File(const std::string& name);
uint64_t FileSize(const std::string& name);
void MakeCountOnly(const std::string& name);

// A handle the host opened itself (for fltInfo): not logged, not counted as the module's.
int32_t OpenForHost(const std::string& name);
void CloseForHost(int32_t handle);
int64_t PositionOf(int32_t handle);

// The log, in call order. Logging can be switched off for speed (fuzzing, huge images).
const std::vector<Call>& Log();
// The entries of the last KernelSetPalette, kept whether the log is on or not.
const std::vector<uint8_t>& LastPalette();
void SetLogging(bool enabled);
void Record(const Call& call);  // host functions append themselves here
std::string Describe(const Call& call);
std::string DescribeLog();

// Faults. FailNth(op, n): the n-th call (1-based) of op fails. FailCallNumber(k): the k-th
// call of any kind (1-based, counting every call the log would hold) fails. CallsMade():
// calls counted so far, so that a test can run a scenario once and then fail each call in
// turn.
void FailNth(Op op, int n);
void FailCallNumber(int k);
int CallsMade();
void RestartCounting();  // calls made and per-service counts back to 0; faults stay set
// Host wrappers ask this before doing their work; counts the call like a service call.
bool TakeFault(Op op);
// Writes report at most this many bytes in all (then short), default unlimited.
void LimitWrites(uint64_t total_bytes);

// The whole kernel (files, handles, log, counters, faults) kept and put back, so that a fault
// sweep can run a scenario many times from the state the test had set up. Restoring frees
// the blocks allocated since the state was kept.
void SaveState();
void RestoreState();
// Whether a fault or a write limit is set: a test that injects its own is not swept.
bool FaultArmed();

int LiveBlocks();
// Fuzzers: a large block the module frees is kept, poisoned (a touch is still reported, as a
// use after poisoning), and handed out again for its next allocation of the same size, so that
// each input does not map and fault in fresh pages for its buffers. Off by default: memcheck
// sees only malloc and free.
void ReuseLargeBlocks(bool enabled);
int OpenHandles();
int Count(Op op);

}  // namespace testkernel

#endif
