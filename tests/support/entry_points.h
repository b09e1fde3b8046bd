// A module's entry points as the shared loads, saves and sweeps call them. A test program links
// one module's exports.cpp, so fltInfo and fltLoad are that module's: FirstModuleEntryPoints()
// names the first module's three (its object is linked only where it is used), and a module
// without fltSave leaves save null, so that no save is made through it.
#ifndef WPG_TESTS_SUPPORT_ENTRY_POINTS_H
#define WPG_TESTS_SUPPORT_ENTRY_POINTS_H

#include "wpgfilter/exports.h"

namespace wpgtest {

struct ModuleEntryPoints {
    FltInfoFunction info;
    FltLoadFunction load;
    FltSaveFunction save;  // null: the module saves nothing
};

const ModuleEntryPoints& FirstModuleEntryPoints();

}  // namespace wpgtest

#endif
