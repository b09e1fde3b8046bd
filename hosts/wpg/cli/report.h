// What the user sees on stderr: one line per failure or warning, the progress line (only on a
// terminal, and cleared around every other line), and the closing summary of a batch.
#ifndef WPG_HOSTS_WPG_REPORT_H
#define WPG_HOSTS_WPG_REPORT_H

#include <stddef.h>

#include <string>
#include <vector>

// "wpg: FILE: WHAT", safe to call from every thread of a batch; each is kept in the thread's
// current record (file_record.h). SayLine keeps nothing.
void SayLine(const std::string& file, const std::string& what);
void ReportFailure(const std::string& file, const std::string& what);
void ReportWarning(const std::string& file, const std::string& what);

// Lines about the file at path name it as shown instead (a picture's temporary copy as the
// document's picture), until forgotten.
void ShowFileAs(const std::string& path, const std::string& shown);
void ForgetShownName(const std::string& path);

// While one lives, this thread's failure and warning lines go into *lines ("WHAT", without the
// head) instead of stderr, and its progress is not drawn: a library host (library/) reads them.
struct ReportSink {
    explicit ReportSink(std::vector<std::string>* lines);
    ~ReportSink();
    std::vector<std::string>* previous;
};

// "[####....] done/total N% ETA m:ss current", redrawn in place.
void ProgressStart(size_t total);
void ProgressFile(size_t done, const std::string& current);
void ProgressEnd();

// A usage error: "wpg COMMAND: MESSAGE" and the hint where the options are told; returns 2,
// the exit status of usage errors.
int SayUsage(const std::string& command, const std::string& message);

// "decoded 3 of 4 files, 1 failed, 2 skipped" (skipped: --skip-existing found their outputs,
// counted among the done); nothing for a single file.
void PrintSummary(const char* verb, size_t total, size_t failures, size_t skipped = 0);

#endif
