#include "hosts/qt/wpg_qt_modules.h"

#include <mutex>

#include "platform/host/plugin_modules.h"

const ModuleList& QtFilterModules() {
    static std::once_flag once;
    static ModuleList found;
    std::call_once(once, [] {
        found = LoadModuleList(PluginFolders((const void*)&QtFilterModules, WPG_PLUGIN_TO_LIBDIR));
    });
    return found;
}
