// Where each input's output goes, decided for the whole run before anything is written: beside
// the input, the one -o FILE, or under -o DIR (its base name, or with -r its relative path, for
// which the folders are made). Two inputs that would write the same output refuse the run.
#ifndef WPG_HOSTS_WPG_CLI_OUTPUT_PLAN_H
#define WPG_HOSTS_WPG_CLI_OUTPUT_PLAN_H

#include <string>

#include "hosts/wpg/cli/batch.h"

// The output of input index with the output format's extension (".png").
std::string PlannedOutput(const BatchOptions& options, size_t index, const std::string& extension);

// false with *why naming the first two inputs that would write one output.
bool OutputsApart(const BatchOptions& options, const std::vector<std::string>& outputs, std::string* why);

// -r under -o DIR: makes the folders the outputs go in; false with *why.
bool MakeOutputFolders(const BatchOptions& options, const std::vector<std::string>& outputs, std::string* why);

#endif
