// Resolution between the module's dots per inch and the pixels per meter of PNG's pHYs.
#ifndef WPG_HOSTS_WPG_RESOLUTION_H
#define WPG_HOSTS_WPG_RESOLUTION_H

#include <stdint.h>

uint32_t DpiToPixelsPerMeter(int32_t dpi);
// Rounded, and held to 65535, the most a WPG file's resolution field takes.
int32_t PixelsPerMeterToDpi(uint32_t pixels_per_meter);

#endif
