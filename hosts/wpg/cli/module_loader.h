// The modules, found and loaded at run time; the host reaches them only through their entry
// points. The list is tried in order, and a file goes to the first module whose fltInfo
// accepts it: the WPG 1 module, then the WPG 2 module.
//
// Every module is found as platform/host/module_list.h says, in these folders: beside the
// executable, in the lib/ folder beside its own, then in the install's lib/ folder.
#ifndef WPG_HOSTS_WPG_MODULE_LOADER_H
#define WPG_HOSTS_WPG_MODULE_LOADER_H

#include <string>
#include <vector>

#include "wpgfilter/exports.h"
#include "platform/host/module_list.h"

// Loads the modules once. Returns nullptr and fills *error when none can be loaded.
const ModuleList* LoadModules(std::string* error);
// The same, saying on stderr why when it fails.
const ModuleList* LoadModulesOrSay();

#endif
