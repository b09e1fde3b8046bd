// The entry points as a host sees them: fltInfo (ordinal 100), fltLoad (101), fltSave (102),
// and on Windows DllMain (1). A host that loads the module at run time looks them up by
// name or ordinal and calls them through these types.
#ifndef WPG_FILTER_EXPORTS_H
#define WPG_FILTER_EXPORTS_H

#include <stdint.h>

#include "wpgfilter/call_convention.h"
#include "wpgfilter/host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t WPG_CALL fltInfo(InfoRequest* request);
int32_t WPG_CALL fltLoad(LoadRequest* request);
int32_t WPG_CALL fltSave(SaveRequest* request);

typedef int32_t (WPG_CALL *FltInfoFunction)(InfoRequest* request);
typedef int32_t (WPG_CALL *FltLoadFunction)(LoadRequest* request);
typedef int32_t (WPG_CALL *FltSaveFunction)(SaveRequest* request);

#ifdef __cplusplus
}
#endif

#endif
