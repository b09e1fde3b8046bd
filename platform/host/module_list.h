// How a host finds and loads the filter modules at run time and looks their entry points up by
// name; every host does it the same way, each with its own list of folders:
//   module   file (Windows)                        variable      fltSave
//   WPG 1    libwpgfilter.so (wpgfilter.dll)       WPG_MODULE    exported
//   WPG 2    libwpg2filter.so (wpg2filter.dll)     WPG2_MODULE   none
// The variable's path when it is set (then the only place tried), else the file in each folder
// of the one search every host runs (SearchFolders): the folders of the variables' paths, then
// the host's own.
#ifndef WPG_PLATFORM_HOST_MODULE_LIST_H
#define WPG_PLATFORM_HOST_MODULE_LIST_H

#include <string>
#include <vector>

#include "wpgfilter/exports.h"
#include "wpgfilter/host_records.h"

// One module as a host knows it before it is loaded.
struct KnownModule {
    int version;            // the WPG version whose files it reads
    const char* file_name;  // this platform's
    const char* variable;   // the environment variable that names its path
    bool saves;             // whether the host requires its fltSave
};

// The modules in the order a file tries them: the WPG 1 module, then the WPG 2 module.
enum { KNOWN_MODULE_COUNT = 2 };
extern const KnownModule kKnownModules[KNOWN_MODULE_COUNT];

// One module's entry points, looked up by name in the loaded library; save is null unless the
// known requires it.
struct Module {
    int version = 0;
    FltInfoFunction info = nullptr;
    FltLoadFunction load = nullptr;
    FltSaveFunction save = nullptr;
    std::string path;
};

// Loads the module from the first place that holds a library with its entry points: the
// variable's path, else folder + "/" + file_name for each folder in order. The library stays
// loaded. On failure *reasons says why for every place tried, "; " between them.
bool LoadModule(const KnownModule& known, const std::vector<std::string>& folders, Module* module,
                std::string* reasons);

// Every known module in the order they are tried. Those that could not be loaded are absent,
// with why in the missing list (one line each, naming the module's file).
struct ModuleList {
    std::vector<Module> modules;
    std::vector<std::string> missing;
    // The module for files of that WPG version, or null.
    const Module* ForVersion(int version) const;
    // The first module whose fltInfo accepts the open file, its record in *info; else null
    // with *result the first module's answer, or that of the module for version (0: none).
    const Module* Accepting(int32_t handle, int version, FileInfoRecord* info, int32_t* result) const;
};

// The folders a module without its variable set is looked for in: the folders of the paths
// WPG_MODULE and WPG2_MODULE name, where set (the modules are built and installed side by side,
// so naming one finds the other), then host_folders; each once, in that order.
std::vector<std::string> SearchFolders(const std::vector<std::string>& host_folders);

// Loads every known module by LoadModule from SearchFolders(host_folders).
ModuleList LoadModuleList(const std::vector<std::string>& host_folders);

#endif
