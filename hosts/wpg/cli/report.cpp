#include "hosts/wpg/cli/report.h"

#include <stdio.h>
#include <unistd.h>

#include <mutex>

namespace {

std::mutex g_stderr_lock;
bool g_progress = false;
size_t g_total = 0;
std::string g_progress_text;
thread_local std::vector<std::string>* t_sink = nullptr;

void ClearProgressLocked() {
    if (g_progress && !g_progress_text.empty()) fputs("\r\033[K", stderr);
}

void DrawProgressLocked() {
    if (g_progress && !g_progress_text.empty()) {
        fputs(g_progress_text.c_str(), stderr);
        fflush(stderr);
    }
}

}  // namespace

ReportSink::ReportSink(std::vector<std::string>* lines) : previous(t_sink) { t_sink = lines; }
ReportSink::~ReportSink() { t_sink = previous; }

void ReportFailure(const std::string& file, const std::string& what) {
    if (t_sink != nullptr) return t_sink->push_back(what);
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    ClearProgressLocked();
    fprintf(stderr, "wpg: %s: %s\n", file.c_str(), what.c_str());
    DrawProgressLocked();
}

void ReportWarning(const std::string& file, const std::string& what) {
    ReportFailure(file, "warning: " + what);
}

void ProgressStart(size_t total) {
    if (t_sink != nullptr) return;
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    g_progress = isatty(STDERR_FILENO) != 0;
    g_total = total;
}

void ProgressFile(size_t done, const std::string& current) {
    if (t_sink != nullptr) return;
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    if (!g_progress) return;
    ClearProgressLocked();
    g_progress_text = "[" + std::to_string(done) + "/" + std::to_string(g_total) + "] " + current;
    DrawProgressLocked();
}

void ProgressEnd() {
    if (t_sink != nullptr) return;
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    ClearProgressLocked();
    g_progress_text.clear();
}

void PrintSummary(const char* verb, size_t total, size_t failures) {
    if (total <= 1) return;  // a single file's success or failure line speaks for itself
    fprintf(stderr, "wpg: %s %zu of %zu file%s", verb, total - failures, total, total == 1 ? "" : "s");
    if (failures > 0) fprintf(stderr, ", %zu failed", failures);
    fputc('\n', stderr);
}
