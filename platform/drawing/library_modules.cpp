#include "platform/drawing/library_modules.h"

#include <mutex>

#include "platform/host/plugin_folder.h"

const ModuleList* LibraryModules() {
    static ModuleList* list = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // Built once and kept for the process: the modules stay loaded while any drawing may use them.
        const std::string beside = FolderOfLibraryHolding((const void*)&LibraryModules);
        list = new ModuleList(LoadModuleList({beside, WPGDRAW_INSTALL_LIBDIR}));
    });
    return list;
}
