// The filter modules the Qt plugin runs, found and loaded once: each in its variable's path when
// set (WPG_MODULE, WPG2_MODULE), else beside the plugin, else in the install's library folder
// reached from the plugin's own (platform/host/module_list.h). A load tries them in that order;
// a save needs the first, whose fltSave is required.
#ifndef WPG_HOSTS_QT_WPG_QT_MODULES_H
#define WPG_HOSTS_QT_WPG_QT_MODULES_H

#include <string>

#include "platform/host/module_list.h"

struct QtFilterModules {
    Module modules[KNOWN_MODULE_COUNT];
    int count = 0;        // 0 when the first module could not be loaded
    std::string failure;  // why, in words
};

const QtFilterModules& LoadQtFilterModules();

#endif
