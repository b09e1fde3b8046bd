// Finds and loads the modules at run time (platform/host/module_list.h) from the folders this
// host looks in.
#include <stdio.h>
#include <stdlib.h>

#include <mutex>
#include <vector>

#include "hosts/wpg/cli/module_loader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
std::string ExecutableFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return ".";
    std::string full(path, length);
    size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? "." : full.substr(0, slash);
}
#elif defined(WPG_MODULES_BESIDE_LIBRARY)
// Built into a library (library/): the folder of the library, not of the program that loaded it.
std::string ExecutableFolder() {
    Dl_info found;
    if (dladdr((void*)&LoadModules, &found) == 0 || found.dli_fname == nullptr) return ".";
    const std::string full = found.dli_fname;
    size_t slash = full.rfind('/');
    return slash == std::string::npos ? "." : full.substr(0, slash);
}
#else
std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string full(path, (size_t)length);
    size_t slash = full.rfind('/');
    return slash == std::string::npos ? "." : full.substr(0, slash);
}
#endif

}  // namespace

const ModuleList* LoadModules(std::string* error) {
    static std::once_flag once;
    static ModuleList list;
    std::call_once(once, [] {
        // Beside the executable, in the lib/ folder beside its own, in the install's lib/.
        const std::string folder = ExecutableFolder();
        list = LoadModuleList({folder, folder + "/../lib", WPG_INSTALL_LIBDIR});
    });
    if (list.modules.empty()) {
        *error = list.missing.empty() ? "no module" : list.missing.front();
        return nullptr;
    }
    return &list;
}

const ModuleList* LoadModulesOrSay() {
    std::string error;
    const ModuleList* list = LoadModules(&error);
    if (list == nullptr) fprintf(stderr, "wpg: %s\n", error.c_str());
    return list;
}
