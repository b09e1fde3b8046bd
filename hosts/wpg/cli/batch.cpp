#include "hosts/wpg/cli/batch.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "hosts/wpg/cli/file_record.h"
#include "hosts/wpg/cli/report.h"
#include "hosts/wpg/cli/run_report.h"
#include "hosts/wpg/io/signals.h"

namespace {

// An output a finished run put there: outputs are renamed into place only when complete.
bool OutputThere(const std::string& output) {
    struct stat status;
    return output != "-" && stat(output.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

BatchCount RunBatch(const BatchOptions& options, const std::vector<std::string>* outputs,
                    bool (*work)(size_t, void*), void* context) {
    const std::vector<std::string>& inputs = options.inputs;
    auto name = [&](size_t index) -> const std::string& {
        return index < options.names.size() ? options.names[index] : inputs[index];
    };
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<size_t> failures{0};
    std::atomic<size_t> skipped{0};
    ProgressStart(inputs.size());
    auto worker = [&] {
        for (;;) {
            size_t index = next.fetch_add(1);
            if (index >= inputs.size() || InterruptRequested()) return;
            FileRecord record;
            const auto started = std::chrono::steady_clock::now();
            const char* result = "ok";
            if (options.skip_existing && outputs != nullptr && OutputThere((*outputs)[index])) {
                skipped.fetch_add(1);
                result = "skipped";
                record.outputs.push_back((*outputs)[index]);
            } else {
                ProgressFile(done.load(), name(index));
                SetCurrentRecord(&record);
                bool ok = work(index, context);
                // A command that puts no output in place (info) fails a warned file here.
                if (ok && WarningsFailUnderStrict()) {
                    ReportFailure(name(index), "warnings are failures under --strict");
                    ok = false;
                }
                SetCurrentRecord(nullptr);
                if (!ok) {
                    failures.fetch_add(1);
                    result = "failed";
                }
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            WriteRunReportLine(name(index), inputs[index], record, result, seconds);
            ProgressFile(done.fetch_add(1) + 1, name(index));
        }
    };
    size_t threads = options.jobs < 1 ? 1 : (size_t)options.jobs;
    if (threads > inputs.size()) threads = inputs.size();
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (size_t i = 0; i < threads; ++i) pool.emplace_back(worker);
        for (std::thread& thread : pool) thread.join();
    }
    ProgressEnd();
    BatchCount count;
    count.failures = failures.load();
    count.skipped = skipped.load();
    return count;
}
