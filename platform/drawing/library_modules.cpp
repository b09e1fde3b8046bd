#include "platform/drawing/library_modules.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The folder of the shared object that holds this code (the executable's when linked in).
std::string OwnFolder() {
    Dl_info info;
    if (dladdr((void*)&OwnFolder, &info) == 0 || info.dli_fname == nullptr) return ".";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

const ModuleList* LibraryModules() {
    static ModuleList* list = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // Built once and kept for the process: the modules stay loaded while any drawing may use them.
        list = new ModuleList(LoadModuleList({OwnFolder(), WPGDRAW_INSTALL_LIBDIR}));
    });
    return list;
}
