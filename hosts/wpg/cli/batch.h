// A command's run over its input files: each file is one piece of work, taken in turn by up to
// -j threads, with the progress line; a file's failure never stops the others.
#ifndef WPG_HOSTS_WPG_BATCH_H
#define WPG_HOSTS_WPG_BATCH_H

#include <stddef.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "hosts/wpg/cli/drawing_options.h"
#include "platform/host/pixel_limit.h"

// What the command line gives a converting command.
struct BatchOptions {
    std::vector<std::string> inputs;
    std::string output;   // "", a file, a folder, or "-"
    int jobs = 1;
    int threads = 0;      // decode: threads for one file's PNG, 0 for the cores it may have
    uint64_t max_pixels = kDefaultMaxPixels;  // decode and encode; 0: the format's own limit
    DrawingOptions drawing;  // decode of drawings
};

// Runs work(i, context) for every input on jobs threads; returns the number of failures (work
// returns false on failure). After an interrupt no further input is started.
size_t RunBatch(const std::vector<std::string>& inputs, int jobs, bool (*work)(size_t, void*),
                void* context);

#endif
