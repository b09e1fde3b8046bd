// The commands of wpg, one file each (info.cpp, decode.cpp, encode.cpp); main parses the
// command line into their arguments. Each returns the process exit status.
#ifndef WPG_HOSTS_WPG_COMMANDS_H
#define WPG_HOSTS_WPG_COMMANDS_H

#include <string>
#include <vector>

#include "hosts/wpg/cli/batch.h"

int RunInfo(const BatchOptions& options, bool json);
int RunDecode(const BatchOptions& options, const std::string& format);  // format "" or a name
int RunEncode(const BatchOptions& options, int depth);                   // depth 0: chosen per file

#endif
