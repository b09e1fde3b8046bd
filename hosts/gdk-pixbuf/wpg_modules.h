// The filter modules the gdk-pixbuf loader runs, found and loaded once: libwpgfilter.so and,
// when it can be found, libwpg2filter.so (WPG 2 rasters, no fltSave). Each is looked for in
// its environment variable (WPG_MODULE, WPG2_MODULE: a path, the only one tried), then beside
// the loader, then in the install's lib/ (platform/host/module_list.h). A load tries them in
// that order; a save goes through the first, whose fltSave is required.
#ifndef WPG_HOSTS_GDK_PIXBUF_WPG_MODULES_H
#define WPG_HOSTS_GDK_PIXBUF_WPG_MODULES_H

#include <string>

#include "platform/host/module_list.h"

struct FilterModules {
    Module modules[KNOWN_MODULE_COUNT];
    int count = 0;          // 0 when the first module could not be loaded
    std::string failure;    // why, in words
};

const FilterModules& LoadFilterModules();

#endif
