#include "platform/drawing/library_modules.h"

#include <mutex>

#include "platform/host/plugin_modules.h"

const ModuleList* LibraryModules() {
    static ModuleList* list = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // Built once and kept for the process: the modules stay loaded while any drawing may use them.
        std::vector<std::string> folders = PluginFolders((const void*)&LibraryModules, "");
        folders.push_back(WPGDRAW_INSTALL_LIBDIR);
        list = new ModuleList(LoadModuleList(folders));
    });
    return list;
}
