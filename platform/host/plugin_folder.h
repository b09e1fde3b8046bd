// The folder of the shared library that holds an address: where a plug-in (the gdk-pixbuf loader,
// the Qt image plug-in, the drawing library) looks for the modules beside itself.
#ifndef WPG_PLATFORM_HOST_PLUGIN_FOLDER_H
#define WPG_PLATFORM_HOST_PLUGIN_FOLDER_H

#include <string>

// "." when the library cannot be told.
std::string FolderOfLibraryHolding(const void* address);

#endif
