#include "hosts/gdk-pixbuf/wpg_modules.h"

#include <mutex>

#include "platform/host/plugin_folder.h"

const ModuleList& LoaderModules() {
    static std::once_flag once;
    static ModuleList found;
    std::call_once(once, [] {
        const std::string folder = FolderOfLibraryHolding((const void*)&LoaderModules);
        found = LoadModuleList({folder, folder + "/" + WPG_LOADER_TO_LIBDIR});
    });
    return found;
}

std::string LoaderModulesFailure() {
    const ModuleList& found = LoaderModules();
    return found.missing.empty() ? std::string("no WPG 1 module") : found.missing[0];
}
