// The filter modules as the drawing library finds them for its placed bitmaps: loaded once, on
// the first call, by platform/host/module_list.h over the plug-in's folders
// (platform/host/plugin_modules.h: beside this library and the kernel), then the install's
// library folder.
#ifndef WPG_PLATFORM_DRAWING_LIBRARY_MODULES_H
#define WPG_PLATFORM_DRAWING_LIBRARY_MODULES_H

#include "platform/host/module_list.h"

// Never null; a list without modules leaves every bitmap out with the reason.
const ModuleList* LibraryModules();

#endif
