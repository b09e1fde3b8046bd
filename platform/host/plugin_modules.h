// The host folders of a plug-in (the gdk-pixbuf loader, the Qt image plug-in, the drawing
// library) for the one module search (platform/host/module_list.h): beside itself, beside the
// kernel it is linked to (the modules lie beside the kernel in the build's bin/ and in the
// install's library folder alike, wherever the plug-in's own folder is), then the install's
// library folder reached from its own. The caller links the kernel.
#ifndef WPG_PLATFORM_HOST_PLUGIN_MODULES_H
#define WPG_PLATFORM_HOST_PLUGIN_MODULES_H

#include <string>
#include <vector>

// plugin_address is any function of the plug-in; plugin_to_libdir is relative to its folder
// ("" for none).
std::vector<std::string> PluginFolders(const void* plugin_address, const std::string& plugin_to_libdir);

#endif
