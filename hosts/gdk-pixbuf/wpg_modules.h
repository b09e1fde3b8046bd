// The filter modules the gdk-pixbuf loader runs, found and loaded once through the hosts' one
// module list (platform/host/module_list.h) over the plug-in's folders
// (platform/host/plugin_modules.h): each in its variable's path when set (WPG_MODULE,
// WPG2_MODULE), else beside those paths, the loader, the kernel, then in the install's library
// folder. A load tries them
// in order; the loader works only with the WPG 1 module, whose fltSave a save goes through.
#ifndef WPG_HOSTS_GDK_PIXBUF_WPG_MODULES_H
#define WPG_HOSTS_GDK_PIXBUF_WPG_MODULES_H

#include <string>

#include "platform/host/module_list.h"

const ModuleList& LoaderModules();

// Why the WPG 1 module is missing, in words (when it is).
std::string LoaderModulesFailure();

#endif
