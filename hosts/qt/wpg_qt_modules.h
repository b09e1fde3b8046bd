// The filter modules the Qt plugin runs, found and loaded once by the hosts' one search
// (platform/host/module_list.h) over the plug-in's folders (platform/host/plugin_modules.h):
// each in its variable's path when set (WPG_MODULE, WPG2_MODULE), else beside those paths, the
// plugin, the kernel, then in the install's library folder. A load tries them in order; a save
// needs the WPG 1 module's fltSave.
#ifndef WPG_HOSTS_QT_WPG_QT_MODULES_H
#define WPG_HOSTS_QT_WPG_QT_MODULES_H

#include "platform/host/module_list.h"

const ModuleList& QtFilterModules();

#endif
