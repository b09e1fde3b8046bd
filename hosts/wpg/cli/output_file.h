// One output of wpg decode written whole or not at all: to a temporary beside output that
// becomes it only once every byte is written (or straight to standard output for "-"); a
// failure is said on stderr as the input's one line.
#ifndef WPG_HOSTS_WPG_CLI_OUTPUT_FILE_H
#define WPG_HOSTS_WPG_CLI_OUTPUT_FILE_H

#include <functional>
#include <string>

#include "hosts/wpg/io/buffered_writer.h"

// write puts the bytes into the writer; false with *why when it cannot.
typedef std::function<bool(BufferedWriter* writer, std::string* why)> WriteOutput;

bool WriteOutputFile(const std::string& input, const std::string& output, const WriteOutput& write);

#endif
