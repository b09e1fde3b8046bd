#include "tests/support/fault_sweep.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wpgfilter/result_codes.h"
#include "tests/support/recording_host.h"
#include "tests/testkernel/test_kernel.h"

namespace wpgtest {

namespace {

// Set while a sweep runs its scenario, so that the runs inside it are not swept again.
bool sweeping = false;

// Sweep mode (WPG_FAULT_SWEEP set): a load or save the test makes without a fault of its own
// first runs once for every call it makes, failing that call, with the test's state restored
// before each run; then the test's own run follows. Failing call k costs about k calls, so a
// whole sweep costs n(n+1)/2: while that fits the test's budget every call is failed in turn.
// A scenario past it (a read per byte, a write per row: the same call over and over) fails
// its first and last calls and an even spread between them, as many as its own budget pays.
const long kWholeSweepBudgetPerTest = 400000;
const long kSampledSweepBudgetPerTest = 4000000;
const int kEdgeCalls = 12;  // failed at each end of a sampled sweep, whatever the budget

// The call numbers the sweep of a scenario of this many calls fails, in order.
std::vector<int> SweepPositions(const char* what, int calls) {
    static std::string test;
    static long whole_used = 0, sampled_used = 0;
    static bool noted = false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "";
    if (name != test) {
        test = name;
        whole_used = sampled_used = 0;
        noted = false;
    }
    std::vector<int> positions;
    const long whole_cost = (long)calls * (calls + 1) / 2;
    const int middle = calls - 2 * kEdgeCalls;  // the calls between the two ends
    if (whole_used + whole_cost <= kWholeSweepBudgetPerTest || middle <= 0) {
        whole_used += whole_cost;
        for (int k = 1; k <= calls; ++k) positions.push_back(k);
        return positions;
    }
    const long left = kSampledSweepBudgetPerTest - sampled_used;
    const long spread = left > 0 ? left / calls : 0;
    const int between = (int)(spread < middle ? spread : middle);
    for (int k = 1; k <= kEdgeCalls; ++k) positions.push_back(k);
    for (int i = 0; i < between; ++i) positions.push_back(kEdgeCalls + 1 + (int)((long)i * middle / between));
    for (int k = calls - kEdgeCalls + 1; k <= calls; ++k) positions.push_back(k);
    sampled_used += (long)positions.size() * calls;
    if (!noted) {
        printf("fault sweeps of %s in %s sampled from here: %d calls, %zu of them failed\n", what,
               name.c_str(), calls, positions.size());
        noted = true;
    }
    return positions;
}

struct SweepRun {
    int fail_call_number;
    const testkernel::Call* failed;  // the call made to fail, when the log holds it
    size_t log_begin;                // the run's first entry in the log
    int32_t result;
    int32_t clean_result;
};

std::string Context(const char* what, const SweepRun& run) {
    std::string text = std::string(what) + " failing call " + std::to_string(run.fail_call_number);
    if (run.failed != nullptr) text += " (" + testkernel::Describe(*run.failed) + ")";
    return text + ": result " + std::to_string(run.result) + ", clean run " +
           std::to_string(run.clean_result) + "\n" + testkernel::DescribeLog();
}

// Runs once(k) for k = 0 (to count the calls) and then every k, calling check after each
// failing run with the kernel as the run left it; puts the test's state back at the end.
void Sweep(const char* what, const std::function<int32_t(int)>& once,
           const std::function<bool(const SweepRun&)>& check) {
    sweeping = true;
    testkernel::SaveState();
    const RecordingHost kept = Host();
    const size_t begin = testkernel::Log().size();
    testkernel::RestartCounting();
    const int32_t clean = once(0);
    const int calls = testkernel::CallsMade();
    if (calls > 0) {
        int failures = 0;
        for (int k : SweepPositions(what, calls)) {
            if (failures >= 3) break;
            testkernel::RestoreState();
            Host() = kept;
            testkernel::RestartCounting();
            SweepRun run{k, nullptr, begin, 0, clean};
            run.result = once(k);
            const std::vector<testkernel::Call>& log = testkernel::Log();
            if (begin + k - 1 < log.size()) run.failed = &log[begin + k - 1];
            bool ok = testkernel::LiveBlocks() == 0 && testkernel::OpenHandles() == 0;
            if (!ok) {
                ADD_FAILURE() << "left " << testkernel::LiveBlocks() << " block(s), "
                              << testkernel::OpenHandles() << " handle(s): " << Context(what, run);
            }
            ok = check(run) && ok;
            if (!ok) ++failures;
        }
    }
    testkernel::RestoreState();
    Host() = kept;
    sweeping = false;
}

// Index in the run's part of the log of the first call of op from position from, or -1.
long FindCall(const SweepRun& run, testkernel::Op op, size_t from = 0) {
    const std::vector<testkernel::Call>& log = testkernel::Log();
    for (size_t i = run.log_begin + from; i < log.size(); ++i) {
        if (log[i].op == op) return (long)(i - run.log_begin);
    }
    return -1;
}

long LastCall(const SweepRun& run, testkernel::Op op) {
    const std::vector<testkernel::Call>& log = testkernel::Log();
    long last = -1;
    for (size_t i = run.log_begin; i < log.size(); ++i) {
        if (log[i].op == op) last = (long)(i - run.log_begin);
    }
    return last;
}

// Whether the run took the exit of a buffer it could not have: a null block from the kernel,
// or a -1 with fewer blocks than the call needs (a size the module refused before asking).
bool AllocationFailed(const SweepRun& run, int blocks_needed) {
    const std::vector<testkernel::Call>& log = testkernel::Log();
    int blocks = 0;
    for (size_t i = run.log_begin; i < log.size(); ++i) {
        if (log[i].op != testkernel::Op::Alloc) continue;
        if (log[i].result == 0) return true;
        ++blocks;
    }
    return run.result == RESULT_NO_MEMORY && blocks < blocks_needed;
}

// The result a failed call must give, when it decides it; 2 when any result of the table goes.
int32_t ExpectedLoadResult(const SweepRun& run) {
    if (run.failed == nullptr) return 2;
    const int32_t fault_value = Host().fault_result;
    switch (run.failed->op) {
        case testkernel::Op::Open: return RESULT_OPEN_FAILED;
        case testkernel::Op::Alloc: return RESULT_NO_MEMORY;
        case testkernel::Op::RowCallback: return fault_value == 1 ? run.clean_result : fault_value;
        case testkernel::Op::Close:
        case testkernel::Op::Free:
        case testkernel::Op::SetPalette: return run.clean_result;
        default: return 2;
    }
}

bool CheckLoadRun(const SweepRun& run) {
    const int32_t r = run.result;
    const int32_t expected = ExpectedLoadResult(run);
    bool ok = expected != 2 ? r == expected
                            : (r == RESULT_SUCCESS || r == RESULT_ROW_OVERRUN || r == RESULT_NO_MEMORY ||
                               r == RESULT_BAD_FILE || r == RESULT_OPEN_FAILED ||
                               r == RESULT_UNSUPPORTED_DEPTH || r == run.clean_result);
    // Buffers go back before the file is closed, except when a buffer could not be had.
    const long close = FindCall(run, testkernel::Op::Close);
    const long first_free = FindCall(run, testkernel::Op::Free);
    const long last_free = LastCall(run, testkernel::Op::Free);
    if (close >= 0 && first_free >= 0) {
        ok = ok && (AllocationFailed(run, 2) ? close < first_free : last_free < close);
    }
    if (!ok) ADD_FAILURE() << "load result or release order: " << Context("load", run);
    return ok;
}

int32_t ExpectedSaveResult(const SweepRun& run) {
    if (run.failed == nullptr) return 2;
    const int32_t fault_value = Host().fault_result;
    switch (run.failed->op) {
        case testkernel::Op::Open: return RESULT_CREATE_FAILED;
        case testkernel::Op::Alloc: return RESULT_NO_MEMORY;
        case testkernel::Op::PrepareRows: return fault_value < 1 ? fault_value : run.clean_result;
        case testkernel::Op::FetchRow: return fault_value != 1 ? fault_value : run.clean_result;
        case testkernel::Op::Write:
            // A write of 0 bytes reports 0 even when it fails.
            return run.failed->b == 0 ? run.clean_result : 2;
        case testkernel::Op::Close:
        case testkernel::Op::Free:
        case testkernel::Op::ReleaseRows: return run.clean_result;
        default: return 2;
    }
}

bool CheckSaveRun(const SweepRun& run) {
    const int32_t r = run.result;
    const int32_t expected = ExpectedSaveResult(run);
    bool ok = expected != 2 ? r == expected
                            : (r == RESULT_SUCCESS || r == RESULT_NO_MEMORY || r == RESULT_WRITE_FAILED ||
                               r == RESULT_CREATE_FAILED || r == RESULT_UNSUPPORTED_DEPTH ||
                               r == run.clean_result || r == Host().fault_result);
    // PrepareRows is answered by one ReleaseRows; the output buffer goes back before it and
    // the file is closed after it, except when the buffer could not be had (closed first).
    const RecordingHost& host = Host();
    ok = ok && host.prepare_calls <= 1 && host.release_calls == host.prepare_calls;
    const long release = FindCall(run, testkernel::Op::ReleaseRows);
    const long close = FindCall(run, testkernel::Op::Close);
    const long last_free = LastCall(run, testkernel::Op::Free);
    if (release >= 0 && close >= 0) ok = ok && (AllocationFailed(run, 1) ? close < release : release < close);
    if (release >= 0 && last_free >= 0) ok = ok && last_free < release;
    if (!ok) ADD_FAILURE() << "save result or release order: " << Context("save", run);
    return ok;
}

}  // namespace

bool SweepWanted(int fail_call_number) {
    static const bool enabled = getenv("WPG_FAULT_SWEEP") != nullptr;
    return enabled && fail_call_number == 0 && !sweeping && !testkernel::FaultArmed() &&
           testkernel::LiveBlocks() == 0 && testkernel::OpenHandles() == 0;
}

void SweepLoad(const std::function<int32_t(int fail_call_number)>& once) { Sweep("load", once, CheckLoadRun); }

void SweepSave(const std::function<int32_t(int fail_call_number)>& once) { Sweep("save", once, CheckSaveRun); }

int SweepFaults(const std::function<int32_t(int fail_call_number)>& scenario,
                const std::function<void(int fail_call_number, int32_t result)>& check) {
    // The test sweeps itself: its runs are not swept again.
    struct Guard {
        bool was = sweeping;
        Guard() { sweeping = true; }
        ~Guard() { sweeping = was; }
    } guard;
    int32_t clean = scenario(0);
    check(0, clean);
    const int calls = testkernel::CallsMade();
    for (int k = 1; k <= calls; ++k) check(k, scenario(k));
    return calls;
}

}  // namespace wpgtest
