// The filter modules the Qt plugin runs, found and loaded once: each in its variable's path when
// set (WPG_MODULE, WPG2_MODULE), else beside the plugin, else in the install's library folder
// reached from the plugin's own (platform/host/module_list.h). A load tries them in order; a
// save needs the WPG 1 module's fltSave.
#ifndef WPG_HOSTS_QT_WPG_QT_MODULES_H
#define WPG_HOSTS_QT_WPG_QT_MODULES_H

#include "platform/host/module_list.h"

const ModuleList& QtFilterModules();

#endif
