// The second module's exported entry points: fltInfo and fltLoad, at the first module's names
// and ordinals. There is no fltSave: a host that finds none cannot save through this module.
#include "modules/common/dll_main.h"
#include "wpgfilter/exports.h"
#include "modules/wpg2/image_loader.h"
#include "modules/wpg2/info_query.h"

extern "C" {

WPG_EXPORT int32_t WPG_CALL fltInfo(InfoRequest* request) { return RunWpg2InfoQuery(request); }

WPG_EXPORT int32_t WPG_CALL fltLoad(LoadRequest* request) { return RunWpg2ImageLoad(request); }

}  // extern "C"
