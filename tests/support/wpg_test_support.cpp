#include "tests/support/wpg_test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <array>
#include <stdexcept>

#include <gtest/gtest.h>

#include "reader/wpg_layout.h"

namespace wpgtest {

Bytes Hex(const std::string& text) {
    Bytes bytes;
    int pending = -1;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else {
            if (pending >= 0) throw std::invalid_argument("odd hex digit in: " + text);
            continue;
        }
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back((uint8_t)(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0) throw std::invalid_argument("odd hex digit in: " + text);
    return bytes;
}

std::string ToHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Ascending(uint8_t start, size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = (uint8_t)(start + i);
    return bytes;
}

WpgBuilder::WpgBuilder() : bytes(kWpgHeader, kWpgHeader + WPG_HEADER_SIZE) {}

WpgBuilder& WpgBuilder::Raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

WpgBuilder& WpgBuilder::Record(uint8_t type, const Bytes& payload, int length_form) {
    const size_t length = payload.size();
    if (length_form == 0) length_form = length <= 0xFE ? 1 : length <= 0x7FFF ? 3 : 5;
    bytes.push_back(type);
    if (length_form == 1) {
        bytes.push_back((uint8_t)length);
    } else if (length_form == 3) {
        bytes.push_back(0xFF);
        bytes.push_back((uint8_t)length);
        bytes.push_back((uint8_t)(length >> 8));
    } else {
        uint8_t field[4];
        WpgPutLongLength(field, (uint32_t)length);
        bytes.push_back(0xFF);
        bytes.insert(bytes.end(), field, field + 4);
    }
    return Raw(payload);
}

WpgBuilder& WpgBuilder::Start(uint16_t width, uint16_t height) {
    Bytes payload = {0x01, 0x00, 0, 0, 0, 0};
    WpgPut16(&payload[2], width);
    WpgPut16(&payload[4], height);
    return Record(WPG_RECORD_START, payload);
}

WpgBuilder& WpgBuilder::ColorMap(uint16_t first, const std::vector<std::array<uint8_t, 3>>& colors) {
    Bytes payload(4);
    WpgPut16(&payload[0], first);
    WpgPut16(&payload[2], (uint32_t)colors.size());
    for (const auto& color : colors) payload.insert(payload.end(), color.begin(), color.end());
    return Record(WPG_RECORD_COLOR_MAP, payload);
}

static Bytes BitmapFields(uint16_t width, uint16_t height, uint16_t depth, uint16_t x_res,
                          uint16_t y_res) {
    Bytes fields(10);
    WpgPut16(&fields[0], width);
    WpgPut16(&fields[2], height);
    WpgPut16(&fields[4], depth);
    WpgPut16(&fields[6], x_res);
    WpgPut16(&fields[8], y_res);
    return fields;
}

WpgBuilder& WpgBuilder::Bitmap(uint16_t width, uint16_t height, uint16_t depth, uint16_t x_res,
                               uint16_t y_res, const Bytes& row_data) {
    return Record(WPG_RECORD_BITMAP,
                  Concat({BitmapFields(width, height, depth, x_res, y_res), row_data}), 5);
}

WpgBuilder& WpgBuilder::PlacedBitmap(uint16_t width, uint16_t height, uint16_t depth,
                                     uint16_t x_res, uint16_t y_res, const Bytes& row_data) {
    return Record(WPG_RECORD_PLACED_BITMAP,
                  Concat({Repeat(0x77, 10), BitmapFields(width, height, depth, x_res, y_res),
                          row_data}));
}

WpgBuilder& WpgBuilder::End() { return Record(WPG_RECORD_END, {}); }

// The encoder's rule, one byte at a time with its literal buffer, exactly as it is defined.
Bytes ReferenceEncodeRow(const Bytes& row, bool invert) {
    Bytes out;
    const size_t stride = row.size();
    const uint8_t mask = invert ? 0xFF : 0x00;
    uint8_t literal[125];
    size_t literal_count = 0;
    size_t i = 0;
    auto emit_literal = [&] {
        if (literal_count == 0) return;
        out.push_back((uint8_t)literal_count);
        out.insert(out.end(), literal, literal + literal_count);
        literal_count = 0;
    };
    while (i < stride) {
        size_t r = 0;
        if (i + 1 < stride) {
            for (;;) {
                if (r == 125) break;
                if (row[i + r] != row[i + r + 1]) break;
                ++r;
                if (i + r == stride - 1) break;
            }
        }
        if (r == 0 && literal_count < 125) {
            literal[literal_count++] = row[i] ^ mask;
            ++i;
            continue;
        }
        emit_literal();
        if (r > 0) {
            out.push_back((uint8_t)((r + 1) | 0x80));
            out.push_back(row[i + r] ^ mask);
            i += r + 1;
        }
    }
    emit_literal();
    return out;
}

bool ReferenceDecodeRow(const Bytes& packets, size_t* used, size_t stride, Bytes* row) {
    row->clear();
    size_t at = *used;
    while (row->size() < stride) {
        if (at >= packets.size()) return false;
        uint8_t head = packets[at++];
        if (head == 0x00) return false;
        if (at >= packets.size()) return false;
        if (head & 0x80) {
            uint8_t operand = packets[at++];
            size_t count = head == 0x80 ? operand : (head & 0x7F);
            row->insert(row->end(), count, head == 0x80 ? 0xFF : operand);
        } else {
            if (at + head > packets.size()) return false;
            row->insert(row->end(), packets.begin() + at, packets.begin() + at + head);
            at += head;
        }
    }
    *used = at;
    return row->size() == stride;
}

RecordingHost& Host() {
    static RecordingHost host;
    return host;
}

void ResetAll() {
    testkernel::Reset();
    Host() = RecordingHost();
}

int32_t WPG_CALL RecordingRowCallback(HostValue, BitmapDescriptor* bitmap, const uint8_t* row,
                                      int32_t flags, int32_t row_index, int32_t row_count,
                                      HostValue data) {
    RecordingHost& host = Host();
    testkernel::Call call{testkernel::Op::RowCallback, flags, row_index, row_count, "", {}, 1};
    call.bytes.assign(row, row + host.row_bytes);
    (void)bitmap;
    (void)data;
    int32_t result = host.row_result ? host.row_result(row_index) : 1;
    if (testkernel::TakeFault(testkernel::Op::RowCallback)) result = host.fault_result;
    call.result = result;
    host.deliveries.push_back(Delivery{flags, row_index, call.bytes});
    testkernel::Record(call);
    return result;
}

int32_t WPG_CALL RecordingPrepareRows(BitmapDescriptor* source, BitmapDescriptor** work,
                                      int32_t depth, HostValue* state, uint8_t** row_buffer,
                                      int32_t row_count, HostValue param_a, HostValue param_b,
                                      PaletteBlock** palette) {
    RecordingHost& host = Host();
    ++host.prepare_calls;
    int32_t result = HostPrepareRows(source, work, depth, state, row_buffer, row_count, param_a,
                                     param_b, palette);
    if (result >= 1 && host.adjust_work) host.adjust_work(*work, *palette);
    if (result >= 1 && host.prepare_result) result = host.prepare_result();
    if (testkernel::TakeFault(testkernel::Op::PrepareRows)) result = host.fault_result;
    testkernel::Record({testkernel::Op::PrepareRows, depth, row_count, 0, "", {}, result});
    return result;
}

int32_t WPG_CALL RecordingFetchRow(BitmapDescriptor* source, BitmapDescriptor* work,
                                   uint8_t* row_buffer, int32_t row_index, int32_t row_count,
                                   HostValue state, HostValue param_a, HostValue param_b,
                                   PaletteBlock* palette) {
    RecordingHost& host = Host();
    ++host.fetch_calls;
    int32_t result = HostFetchRow(source, work, row_buffer, row_index, row_count, state,
                                  param_a, param_b, palette);
    if (result == 1 && host.fetch_result) result = host.fetch_result(row_index);
    if (testkernel::TakeFault(testkernel::Op::FetchRow)) result = host.fault_result;
    testkernel::Record({testkernel::Op::FetchRow, row_index, row_count, (int64_t)state, "", {}, result});
    return result;
}

int32_t WPG_CALL RecordingReleaseRows(BitmapDescriptor* source, BitmapDescriptor** work,
                                      HostValue* state, uint8_t** row_buffer,
                                      PaletteBlock** palette) {
    RecordingHost& host = Host();
    ++host.release_calls;
    testkernel::TakeFault(testkernel::Op::ReleaseRows);  // counted; its result is not used
    int32_t result = HostReleaseRows(source, work, state, row_buffer, palette);
    testkernel::Record({testkernel::Op::ReleaseRows, 0, 0, 0, "", {}, result});
    return result;
}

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

bool SweepWanted(int fail_call_number) {
    static const bool enabled = getenv("WPG_FAULT_SWEEP") != nullptr;
    return enabled && fail_call_number == 0 && !sweeping && !testkernel::FaultArmed() &&
           testkernel::LiveBlocks() == 0 && testkernel::OpenHandles() == 0;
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

LoadOutcome LoadFileOnce(const Bytes& file, const LoadSetup& setup);
int32_t SaveImageOnce(const Image& image, int32_t file_depth, int fail_call_number);

}  // namespace

LoadOutcome LoadFile(const Bytes& file, const LoadSetup& setup) {
    if (SweepWanted(setup.fail_call_number)) {
        Sweep("load", [&](int k) {
            LoadSetup faulty = setup;
            faulty.fail_call_number = k;
            return LoadFileOnce(file, faulty).result;
        }, CheckLoadRun);
    }
    return LoadFileOnce(file, setup);
}

int32_t SaveImage(const Image& image, int32_t file_depth, int fail_call_number) {
    if (SweepWanted(fail_call_number)) {
        Sweep("save", [&](int k) { return SaveImageOnce(image, file_depth, k); }, CheckSaveRun);
    }
    return SaveImageOnce(image, file_depth, fail_call_number);
}

namespace {

LoadOutcome LoadFileOnce(const Bytes& file, const LoadSetup& setup) {
    testkernel::PutFile("in.wpg", file);
    // Width and depth for the defaults come from the bitmap fields, read without the module.
    int32_t file_width = 0, file_height = 0, file_depth = 8;
    {
        int32_t handle = testkernel::OpenForHost("in.wpg");
        FileInfoRecord info{};
        InfoRequest request{};
        request.FileHandle = handle;
        request.FileInfo = &info;
        testkernel::SetLogging(false);
        if (fltInfo(&request) == RESULT_SUCCESS) {
            file_width = info.Width;
            file_height = info.Height;
            file_depth = info.BitsPerPixel;
        }
        testkernel::CloseForHost(handle);
        testkernel::SetLogging(true);
        // The query above must not use up an injected fault: counting starts afresh.
        testkernel::RestartCounting();
    }
    testkernel::FailCallNumber(setup.fail_call_number);
    LoadOutcome outcome;
    HostBitmap target;
    HostBitmapInit(&target, setup.target_width >= 0 ? setup.target_width : file_width,
                   setup.target_height >= 0 ? setup.target_height : file_height, setup.target_depth);
    target.descriptor.OrderCode = setup.order_code;
    RecordingHost& host = Host();
    if (host.row_bytes == 0) host.row_bytes = (size_t)WpgStride(file_width, file_depth);

    LoadRequest request{};
    request.FileName = "in.wpg";
    request.Bitmap = &target.descriptor;
    request.RowCallback = RecordingRowCallback;
    request.ReadBufferSize = setup.read_buffer_size;
    outcome.result = fltLoad(&request);
    outcome.target = target.descriptor;
    outcome.deliveries = host.deliveries;
    for (const testkernel::Call& call : testkernel::Log()) {
        if (call.op == testkernel::Op::SetPalette) outcome.palette = call.bytes;
    }
    HostBitmapFree(&target);
    return outcome;
}

}  // namespace

void MakeSource(const Image& image, HostBitmap* bitmap) {
    HostBitmap& source = *bitmap;
    HostBitmapInit(&source, image.width, image.height, image.depth);
    source.descriptor.XResolution = image.x_resolution;
    source.descriptor.YResolution = image.y_resolution;
    source.descriptor.ColorCount = image.color_count;
    source.descriptor.RowLayout = image.row_layout;
    for (size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        source.palette[i][PALETTE_RED] = image.palette[i][0];
        source.palette[i][PALETTE_GREEN] = image.palette[i][1];
        source.palette[i][PALETTE_BLUE] = image.palette[i][2];
    }
    for (int32_t y = 0; y < source.pixel_rows && (size_t)y < image.rows.size(); ++y) {
        size_t n = image.rows[y].size() < (size_t)source.pixel_stride ? image.rows[y].size()
                                                                       : (size_t)source.pixel_stride;
        if (n > 0) memcpy(HostBitmapRow(&source, y), image.rows[y].data(), n);  // a 0-wide row has no data()
    }
}

namespace {

int32_t SaveImageOnce(const Image& image, int32_t file_depth, int fail_call_number) {
    HostBitmap source;
    MakeSource(image, &source);
    SaveRequest request;
    memset(&request, Host().request_fill, sizeof request);
    request.FileName = "out.wpg";
    request.Bitmap = &source.descriptor;
    request.FileDepth = file_depth >= 0 ? file_depth : image.depth;
    request.PrepareRows = RecordingPrepareRows;
    request.FetchRow = RecordingFetchRow;
    request.ReleaseRows = RecordingReleaseRows;
    testkernel::FailCallNumber(fail_call_number);
    SaveRequest before;
    memcpy(&before, &request, sizeof request);
    int32_t result = fltSave(&request);
    Host().request_untouched = memcmp(&before, &request, sizeof request) == 0;
    HostBitmapFree(&source);
    return result;
}

}  // namespace

Bytes SavedFile() { return testkernel::File("out.wpg"); }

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
