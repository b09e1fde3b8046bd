// A command's run over its input files: each file is one piece of work, taken in turn by up to
// -j threads, with the progress bar; a file's failure never stops the others. Around each work
// the batch keeps the file's record (file_record.h): --skip-existing passes over an input whose
// output is there, --strict fails one that warned, --report writes its line.
#ifndef WPG_HOSTS_WPG_BATCH_H
#define WPG_HOSTS_WPG_BATCH_H

#include <stddef.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "hosts/wpg/cli/drawing_options.h"
#include "platform/host/pixel_limit.h"

// What the command line gives a command.
struct BatchOptions {
    std::vector<std::string> inputs;    // the paths opened
    std::vector<std::string> names;     // the same, but "-" for standard input's copy
    std::vector<std::string> relative;  // -r: each input's path kept under -o DIR
    std::string output;   // "", a file, a folder, or "-"
    int jobs = 1;
    int threads = 0;      // decode: threads for one file's PNG, 0 for the cores it may have
    uint64_t max_pixels = kDefaultMaxPixels;  // decode and encode; 0: the format's own limit
    DrawingOptions drawing;  // decode of drawings
    bool recursive = false;
    bool skip_existing = false;
};

struct BatchCount {
    size_t failures = 0;
    size_t skipped = 0;
};

// Runs work(i, context) for every input on jobs threads (work returns false on failure);
// outputs, when given, are each input's output for --skip-existing. After an interrupt no
// further input is started.
BatchCount RunBatch(const BatchOptions& options, const std::vector<std::string>* outputs,
                    bool (*work)(size_t, void*), void* context);

#endif
