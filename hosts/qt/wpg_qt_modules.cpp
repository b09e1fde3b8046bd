#include "hosts/qt/wpg_qt_modules.h"

#include <mutex>

#include "platform/host/plugin_folder.h"

const ModuleList& QtFilterModules() {
    static std::once_flag once;
    static ModuleList found;
    std::call_once(once, [] {
        const std::string folder = FolderOfLibraryHolding((const void*)&QtFilterModules);
        found = LoadModuleList({folder, folder + "/" + WPG_PLUGIN_TO_LIBDIR});
    });
    return found;
}
