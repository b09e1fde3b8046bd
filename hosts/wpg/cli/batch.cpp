#include "hosts/wpg/cli/batch.h"

#include <atomic>
#include <thread>

#include "hosts/wpg/cli/report.h"
#include "hosts/wpg/io/signals.h"

size_t RunBatch(const std::vector<std::string>& inputs, int jobs, bool (*work)(size_t, void*),
                void* context) {
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<size_t> failures{0};
    ProgressStart(inputs.size());
    auto worker = [&] {
        for (;;) {
            size_t index = next.fetch_add(1);
            if (index >= inputs.size() || InterruptRequested()) return;
            ProgressFile(done.load(), inputs[index]);
            if (!work(index, context)) failures.fetch_add(1);
            ProgressFile(done.fetch_add(1) + 1, inputs[index]);
        }
    };
    size_t threads = jobs < 1 ? 1 : (size_t)jobs;
    if (threads > inputs.size()) threads = inputs.size();
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (size_t i = 0; i < threads; ++i) pool.emplace_back(worker);
        for (std::thread& thread : pool) thread.join();
    }
    ProgressEnd();
    return failures.load();
}
