// The module's exported entry points. Each takes one request record and returns a result code;
// nothing survives between calls.
#include "wpgfilter/exports.h"

#include "modules/common/dll_main.h"
#include "modules/wpg1/image_loader.h"
#include "modules/wpg1/info_query.h"
#include "modules/wpg1/image_saver.h"

extern "C" {

WPG_EXPORT int32_t WPG_CALL fltInfo(InfoRequest* request) { return RunInfoQuery(request); }

WPG_EXPORT int32_t WPG_CALL fltLoad(LoadRequest* request) { return RunWpg1ImageLoad(request); }

WPG_EXPORT int32_t WPG_CALL fltSave(SaveRequest* request) { return RunImageSave(request); }

}  // extern "C"
