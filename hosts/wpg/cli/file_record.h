// What one input's conversion came to, gathered while its work runs on a batch thread: the
// warnings said, the outputs put in place and what the file is. The batch keeps one per input
// (the current one is the thread's), --strict reads its warnings, the run report writes it.
#ifndef WPG_HOSTS_WPG_CLI_FILE_RECORD_H
#define WPG_HOSTS_WPG_CLI_FILE_RECORD_H

#include <stdint.h>

#include <string>
#include <vector>

#include "hosts/wpg/io/safe_output.h"

struct FileRecord {
    std::vector<std::string> warnings;
    std::string failure;               // the failure line's cause, empty when it converted
    std::vector<std::string> outputs;  // committed, in order
    int version = 0;                   // WPG 1 or 2; 0 when not known
    const char* kind = nullptr;        // "raster", "drawing" or null when not known
    double page_width = 0, page_height = 0;  // pixels for a raster, inches for a drawing
};

// The record the calling thread's work fills; null outside a batch's work.
void SetCurrentRecord(FileRecord* record);
FileRecord* CurrentRecord();
void RecordFacts(int version, const char* kind, double page_width, double page_height);

// Whether --strict turns the current input's warnings into its failure.
void SetStrict(bool strict);
bool StrictMode();
bool WarningsFailUnderStrict();

// Puts output in place unless --strict refuses the file for its warnings; the output is
// recorded. false with *why set, nothing left behind.
bool CommitOutput(SafeOutput* temporary, const std::string& output, std::string* why);

#endif
