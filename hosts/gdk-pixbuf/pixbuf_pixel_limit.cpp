#include "hosts/gdk-pixbuf/pixbuf_pixel_limit.h"

#include <stdlib.h>

#include "hosts/wpg/pixel_limit.h"

uint64_t PixbufMaxPixels() {
    uint64_t limit = kDefaultMaxPixels;
    if (!ParseMaxPixels(getenv("WPG_MAX_PIXELS"), &limit)) return kDefaultMaxPixels;
    return limit;
}

bool PixbufWithinPixelLimit(int32_t width, int32_t height, std::string* refusal) {
    if (WithinPixelLimit(PixbufMaxPixels(), (uint32_t)width, (uint32_t)height, refusal)) return true;
    // The tool's words, with the loader's own way of raising the limit.
    const std::string option = "--max-pixels N", variable = "WPG_MAX_PIXELS=N";
    const size_t at = refusal->find(option);
    if (at != std::string::npos) refusal->replace(at, option.size(), variable);
    return false;
}
