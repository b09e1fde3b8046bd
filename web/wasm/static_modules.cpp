#include "web/wasm/static_modules.h"

#include "wpgfilter/exports.h"
#include "modules/wpg2/image_loader.h"
#include "modules/wpg2/info_query.h"

namespace {

// The second module's entry points as its exports.cpp defines them, under names of their own
// here, since both modules' fltInfo and fltLoad share one binary.
int32_t WPG_CALL Wpg2Info(InfoRequest* request) { return RunWpg2InfoQuery(request); }
int32_t WPG_CALL Wpg2Load(LoadRequest* request) { return RunWpg2ImageLoad(request); }

}  // namespace

ModuleList StaticModuleList() {
    ModuleList list;
    Module first;
    first.version = 1;
    first.info = fltInfo;
    first.load = fltLoad;
    first.save = fltSave;
    first.path = "wpgfilter (linked in)";
    Module second;
    second.version = 2;
    second.info = Wpg2Info;
    second.load = Wpg2Load;
    second.path = "wpg2filter (linked in)";
    list.modules.push_back(first);
    list.modules.push_back(second);
    return list;
}
