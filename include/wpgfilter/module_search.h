// The module search every host of ours runs (platform/host/module_list.h), kept by the kernel
// for hosts in other languages (the Pillow plug-in, through ctypes), so that they find the
// modules by the very code the others run.
//
// Contract:
// - version is the WPG version of the module (1, 2); folders[0 .. folder_count) the host's own
//   folders. The module is the library at the path its variable (WPG_MODULE, WPG2_MODULE) names
//   when set, the only place then tried; else the first that loads with the module's entry
//   points among the module's file in the folders of the variables' paths, then in the host's.
// - Returns 1 with the path into found (zero-ended); 0 with why for every place tried ("; "
//   between them) into found, cut to fit; -1 when an argument is bad or found cannot hold the
//   path. The library found stays loaded.
// - Not on Windows.
#ifndef WPGFILTER_MODULE_SEARCH_H
#define WPGFILTER_MODULE_SEARCH_H

#include <stdint.h>

#include "wpgfilter/kernel_services.h"

#ifdef __cplusplus
extern "C" {
#endif

WPG_KERNEL_API int32_t WPG_CALL KernelFindModule(int32_t version, const char* const* folders, int32_t folder_count,
                                                 char* found, int32_t capacity);

#ifdef __cplusplus
}
#endif

#endif
