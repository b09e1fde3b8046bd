#include "platform/host/plugin_modules.h"

#include "platform/host/plugin_folder.h"
#include "wpgfilter/kernel_services.h"

std::vector<std::string> PluginFolders(const void* plugin_address, const std::string& plugin_to_libdir) {
    const std::string own = FolderOfLibraryHolding(plugin_address);
    std::vector<std::string> folders = {own, FolderOfLibraryHolding((const void*)&KernelOpen)};
    if (!plugin_to_libdir.empty()) folders.push_back(own + "/" + plugin_to_libdir);
    return folders;
}
