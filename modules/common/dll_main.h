// The DllMain every module's DLL exports at ordinal 1, included once by each module's
// exports.cpp: nothing to set up on load, nothing to tear down on unload.
#ifndef WPG_FILTER_DLL_MAIN_H
#define WPG_FILTER_DLL_MAIN_H

#include <stdint.h>

#include "wpgfilter/call_convention.h"

#if defined(_WIN32)
extern "C" WPG_EXPORT int WPG_CALL DllMain(void* module, uint32_t reason, void* reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
#endif

#endif
