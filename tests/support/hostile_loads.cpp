#include "tests/support/hostile_loads.h"

#include <gtest/gtest.h>
#include <string.h>

#include "wpgfilter/host_records.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/load_trail.h"
#include "tests/support/recording_host.h"
#include "tests/testkernel/test_kernel.h"

namespace wpgtest {

bool ReleasedInOrder(const std::string& trail) {
    auto ends_with = [&](const std::string& tail) {
        return trail.size() >= tail.size() && trail.compare(trail.size() - tail.size(), tail.size(), tail) == 0;
    };
    const bool allocated = trail.find("Alloc") != std::string::npos;
    if (trail == "Open!") return true;
    if (!allocated) return ends_with("Close") && trail.find("Close") == trail.rfind("Close");
    if (ends_with("! Close")) return trail.find("Alloc") == trail.rfind("Alloc");  // read buffer
    if (ends_with("! Close FreeRead")) return true;                                // row buffer
    return ends_with("FreeRead FreeRow Close");
}

void SweepLoadCalls(const HostileRules& rules, const std::string& name, const Bytes& file, uint32_t read_buffer_size) {
    ResetAll();
    LoadSetup setup;
    setup.read_buffer_size = read_buffer_size;
    const LoadOutcome clean = LoadFile(file, setup, *rules.module);
    ASSERT_EQ(clean.result, 1) << name;
    const std::vector<testkernel::Call> clean_log = testkernel::Log();
    const int calls = testkernel::CallsMade();
    ASSERT_EQ((size_t)calls, clean_log.size()) << name;
    size_t first_alloc = 0;
    while (first_alloc < clean_log.size() && clean_log[first_alloc].op != testkernel::Op::Alloc) ++first_alloc;

    const int swept = SweepFaults(
        [&](int k) {
            ResetAll();
            LoadSetup faulty = setup;
            faulty.fail_call_number = k;
            const LoadOutcome out = LoadFile(file, faulty, *rules.module);
            // Rows delivered before the failure are the clean load's rows.
            EXPECT_LE(out.deliveries.size(), clean.deliveries.size()) << name << " " << k;
            const bool seek_failed = k != 0 && clean_log[(size_t)k - 1].op == testkernel::Op::Seek;
            if (seek_failed && !rules.rows_kept_on_seek_fault) return out.result;
            for (size_t i = 0; i < out.deliveries.size() && i < clean.deliveries.size(); ++i) {
                EXPECT_EQ(out.deliveries[i].row, clean.deliveries[i].row) << name << " " << k << " row " << i;
            }
            return out.result;
        },
        [&](int k, int32_t result) {
            const std::string where = name + " call " + std::to_string(k);
            EXPECT_EQ(testkernel::LiveBlocks(), 0) << where;
            EXPECT_EQ(testkernel::OpenHandles(), 0) << where;
            const std::string trail = Trail(testkernel::Log());
            EXPECT_TRUE(ReleasedInOrder(trail)) << where << ": " << trail;
            if (k == 0) return;
            const testkernel::Op op = clean_log[(size_t)k - 1].op;
            const bool in_scan = (size_t)k - 1 < first_alloc;
            std::set<int32_t> allowed;
            switch (op) {
                case testkernel::Op::Open: allowed = {-10}; break;
                case testkernel::Op::Alloc: allowed = {-1}; break;
                case testkernel::Op::RowCallback: allowed = {0}; break;  // the fault's value
                case testkernel::Op::Read: allowed = in_scan ? std::set<int32_t>{-9} : std::set<int32_t>{1, -9}; break;
                case testkernel::Op::Seek: allowed = rules.seek_fault_results; break;
                default: allowed = {1}; break;  // Free, Close, SetPalette: results not used
            }
            EXPECT_TRUE(allowed.count(result)) << where << " (" << testkernel::OpName(op) << ") gave " << result;
        });
    EXPECT_EQ(swept, calls) << name;
}

void LoadAndQueryHostile(const HostileRules& rules, const Bytes& file, uint32_t read_buffer_size,
                         const std::string& where, const LoadOutcome* full) {
    ResetAll();
    LoadSetup setup;
    setup.read_buffer_size = read_buffer_size;
    const LoadOutcome out = LoadFile(file, setup, *rules.module);
    EXPECT_TRUE(rules.load_results.count(out.result)) << where << " gave " << out.result;
    EXPECT_EQ(testkernel::LiveBlocks(), 0) << where;
    EXPECT_EQ(testkernel::OpenHandles(), 0) << where;
    if (full != nullptr) {
        EXPECT_TRUE(rules.cut_results.count(out.result)) << where << " gave " << out.result;
        EXPECT_LE(out.deliveries.size(), full->deliveries.size()) << where;
        for (size_t i = 0; i < out.deliveries.size() && i < full->deliveries.size(); ++i) {
            EXPECT_EQ(out.deliveries[i].row, full->deliveries[i].row) << where << " row " << i;
        }
    }
    ResetAll();
    testkernel::PutFile("host.wpg", file);
    const int32_t handle = testkernel::OpenForHost("host.wpg");
    FileInfoRecord record;
    memset(&record, 0xC3, sizeof record);
    InfoRequest request{};
    request.FileHandle = handle;
    request.FileInfo = &record;
    const int32_t info = rules.module->info(&request);
    EXPECT_TRUE(rules.info_results.count(info)) << where << " info gave " << info;
    EXPECT_NE(testkernel::PositionOf(handle), -1) << where;
    EXPECT_EQ(testkernel::LiveBlocks(), 0) << where;
    EXPECT_EQ(testkernel::OpenHandles(), 0) << where;
}

void LoadEveryCut(const HostileRules& rules, const std::string& name, const Bytes& file) {
    for (uint32_t size : {1u, 7u, 4096u}) {
        ResetAll();
        LoadSetup setup;
        setup.read_buffer_size = size;
        const LoadOutcome full = LoadFile(file, setup, *rules.module);
        ASSERT_EQ(full.result, 1) << name;
        for (size_t length = 0; length < file.size(); ++length) {
            const Bytes cut(file.begin(), file.begin() + (ptrdiff_t)length);
            LoadAndQueryHostile(rules, cut, size,
                                name + " cut at " + std::to_string(length) + " / " + std::to_string(size), &full);
        }
    }
}

void LoadEveryByteMutated(const HostileRules& rules, const std::string& name, const Bytes& file,
                          const std::vector<uint32_t>& read_buffer_sizes, bool successor, size_t skip_from,
                          size_t skip_to) {
    for (size_t at = 0; at < file.size(); ++at) {
        if (at >= skip_from && at < skip_to) continue;
        const uint8_t original = file[at];
        std::vector<uint8_t> values = {0x00, 0xFF, (uint8_t)~original};
        if (successor) values.push_back((uint8_t)(original + 1));
        for (uint8_t value : values) {
            Bytes mutated = file;
            mutated[at] = value;
            for (uint32_t size : read_buffer_sizes) {
                LoadAndQueryHostile(rules, mutated, size,
                                    name + " byte " + std::to_string(at) + " = " + std::to_string(value) + " / " +
                                        std::to_string(size));
            }
        }
    }
}

int32_t LoadIntoPattern(const ModuleEntryPoints& module, int32_t target_depth, uint32_t read_buffer_size,
                        const std::string& name, BitmapDescriptor* before, BitmapDescriptor* after) {
    const uint8_t pattern = 0x5A;
    BitmapDescriptor& target = *after;
    memset(&target, pattern, sizeof target);
    target.Width = 5;
    target.Height = 2;
    target.BitsPerPixel = target_depth;
    *before = target;
    LoadRequest request;
    memset(&request, pattern, sizeof request);
    request.FileName = "in.wpg";
    request.Bitmap = &target;
    request.RowCallback = RecordingRowCallback;
    request.ReadBufferSize = read_buffer_size;
    LoadRequest request_before;
    memcpy(&request_before, &request, sizeof request);

    const int32_t result = module.load(&request);
    EXPECT_EQ(memcmp(&request, &request_before, sizeof request), 0) << name;
    EXPECT_EQ(testkernel::LiveBlocks(), 0) << name;
    EXPECT_EQ(testkernel::OpenHandles(), 0) << name;
    return result;
}

void ExpectOnlyLoadFieldsWritten(const BitmapDescriptor& before, BitmapDescriptor after, const std::string& name) {
    after.ColorCount = before.ColorCount;
    after.RowLayout = before.RowLayout;
    after.OrderCode = before.OrderCode;
    after.XResolution = before.XResolution;
    after.YResolution = before.YResolution;
    EXPECT_EQ(memcmp(&after, &before, sizeof after), 0) << name << ": a field outside the load's was written";
}

}  // namespace wpgtest
