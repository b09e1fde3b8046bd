#include "hosts/qt/wpg_qt_modules.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

namespace {

std::string PluginFolder() {
    Dl_info self;
    if (dladdr((void*)&LoadQtFilterModules, &self) == 0 || self.dli_fname == nullptr) return ".";
    std::string path = self.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

const QtFilterModules& LoadQtFilterModules() {
    static std::once_flag once;
    static QtFilterModules found;
    std::call_once(once, [] {
        const std::vector<std::string> folders = {PluginFolder(), PluginFolder() + "/" + WPG_PLUGIN_TO_LIBDIR};
        for (int which = 0; which < KNOWN_MODULE_COUNT; ++which) {
            const KnownModule& known = kKnownModules[which];
            std::string reasons;
            if (LoadModule(known, folders, &found.modules[found.count], &reasons)) {
                found.count++;
            } else if (which == 0) {
                found.failure = std::string("cannot load the WPG module ") + known.file_name + " (" + reasons + ")";
                return;  // the second module is only ever tried after the first
            }
        }
    });
    return found;
}
