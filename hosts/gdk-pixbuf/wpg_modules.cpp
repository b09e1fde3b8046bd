#include "hosts/gdk-pixbuf/wpg_modules.h"

#include <mutex>

#include "platform/host/plugin_modules.h"

const ModuleList& LoaderModules() {
    static std::once_flag once;
    static ModuleList found;
    std::call_once(once, [] {
        found = LoadModuleList(PluginFolders((const void*)&LoaderModules, WPG_LOADER_TO_LIBDIR));
    });
    return found;
}

std::string LoaderModulesFailure() {
    const ModuleList& found = LoaderModules();
    return found.missing.empty() ? std::string("no WPG 1 module") : found.missing[0];
}
