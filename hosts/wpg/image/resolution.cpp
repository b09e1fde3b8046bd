#include "hosts/wpg/image/resolution.h"

#include <math.h>

uint32_t DpiToPixelsPerMeter(int32_t dpi) { return (uint32_t)lround(dpi / 0.0254); }

int32_t PixelsPerMeterToDpi(uint32_t pixels_per_meter) {
    long dpi = lround(pixels_per_meter * 0.0254);
    return dpi > 65535 ? 65535 : (int32_t)dpi;
}
