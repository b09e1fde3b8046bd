// What the user sees on stderr: one line per failure or warning, the progress line (only on a
// terminal, and cleared around every other line), and the closing summary of a batch.
#ifndef WPG_HOSTS_WPG_REPORT_H
#define WPG_HOSTS_WPG_REPORT_H

#include <stddef.h>

#include <string>
#include <vector>

// "wpg: FILE: WHAT", safe to call from every thread of a batch.
void ReportFailure(const std::string& file, const std::string& what);
void ReportWarning(const std::string& file, const std::string& what);

// While one lives, this thread's failure and warning lines go into *lines ("WHAT", without the
// head) instead of stderr, and its progress is not drawn: a library host (library/) reads them.
struct ReportSink {
    explicit ReportSink(std::vector<std::string>* lines);
    ~ReportSink();
    std::vector<std::string>* previous;
};

// "[done/total] current", redrawn in place.
void ProgressStart(size_t total);
void ProgressFile(size_t done, const std::string& current);
void ProgressEnd();

// "decoded 3 of 4 files, 1 failed"; nothing for a single file.
void PrintSummary(const char* verb, size_t total, size_t failures);

#endif
