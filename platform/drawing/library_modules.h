// The filter modules as the drawing library finds them for its placed bitmaps: loaded once, on
// the first call, by platform/host/module_list.h from the folder this library lies in, then the
// install's library folder.
#ifndef WPG_PLATFORM_DRAWING_LIBRARY_MODULES_H
#define WPG_PLATFORM_DRAWING_LIBRARY_MODULES_H

#include "platform/host/module_list.h"

// Never null; a list without modules leaves every bitmap out with the reason.
const ModuleList* LibraryModules();

#endif
