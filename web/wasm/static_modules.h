// The two filter modules linked into the WebAssembly build, in the order every host tries them
// (WPG 1, then WPG 2): the same entry points a host looks up at run time, called by address.
#ifndef WPG_WEB_WASM_STATIC_MODULES_H
#define WPG_WEB_WASM_STATIC_MODULES_H

#include "platform/host/module_list.h"

ModuleList StaticModuleList();

#endif
