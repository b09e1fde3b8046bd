#include "hosts/wpg/cli/report.h"

#include <stdio.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {

std::mutex g_stderr_lock;
bool g_progress = false;
size_t g_total = 0;
std::string g_progress_text;
std::map<std::string, std::string> g_shown_names;

const std::string& ShownLocked(const std::string& file) {
    const auto shown = g_shown_names.find(file);
    return shown == g_shown_names.end() ? file : shown->second;
}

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

void ReportFailure(const std::string& file, const std::string& what) {
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    ClearProgressLocked();
    fprintf(stderr, "wpg: %s: %s\n", ShownLocked(file).c_str(), what.c_str());
    DrawProgressLocked();
}

void ReportWarning(const std::string& file, const std::string& what) {
    ReportFailure(file, "warning: " + what);
}

void ShowFileAs(const std::string& path, const std::string& shown) {
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    g_shown_names[path] = shown;
}

void ForgetShownName(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    g_shown_names.erase(path);
}

void ProgressStart(size_t total) {
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    g_progress = isatty(STDERR_FILENO) != 0;
    g_total = total;
}

void ProgressFile(size_t done, const std::string& current) {
    std::lock_guard<std::mutex> guard(g_stderr_lock);
    if (!g_progress) return;
    ClearProgressLocked();
    g_progress_text = "[" + std::to_string(done) + "/" + std::to_string(g_total) + "] " + ShownLocked(current);
    DrawProgressLocked();
}

void ProgressEnd() {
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
