// fltInfo on a file the host opens through the kernel, module by module in the list's order:
// the first step of every command. The first module that accepts the file is the one that
// loads it.
#ifndef WPG_HOSTS_WPG_FILE_INFO_H
#define WPG_HOSTS_WPG_FILE_INFO_H

#include <string>

#include "wpgfilter/host_records.h"
#include "hosts/wpg/cli/module_loader.h"

// The module that accepted the file, with its record in *info; null with *failure in words
// when none did: why, from a look at the file's records (a vector drawing, a bitmap too deep,
// not a WPG file ...), or the module's own result when that says more, or the open's error.
const Module* QueryInfo(const ModuleList* modules, const std::string& path, FileInfoRecord* info,
                        std::string* failure);

#endif
