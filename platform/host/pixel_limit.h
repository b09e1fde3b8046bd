// The pixel limit every host shares: an image whose header declares more pixels than the limit
// (or a drawing's render asked at more) is refused before any output or pixel memory is had,
// so a few KB that declare 65535 x 65535 never turn into gigabytes. 0 leaves only the format's
// own size limit. wpg takes it from --max-pixels, the libraries from WPG_MAX_PIXELS.
#ifndef WPG_PLATFORM_HOST_PIXEL_LIMIT_H
#define WPG_PLATFORM_HOST_PIXEL_LIMIT_H

#include <stdint.h>

#include <string>

const uint64_t kDefaultMaxPixels = (uint64_t)1 << 28;  // 268435456, e.g. 16384 x 16384

// The value of --max-pixels: decimal digits only; false when it is no such number.
bool ParseMaxPixels(const char* text, uint64_t* limit);

// true when width x height is within limit; otherwise false with *refusal naming the size,
// the limit and the option.
bool WithinPixelLimit(uint64_t limit, uint64_t width, uint64_t height, std::string* refusal);

// The limit in force for a library host: WPG_MAX_PIXELS (decimal digits), read at each call;
// unset, or no such number, keeps the default.
uint64_t EnvironmentMaxPixels();

// WithinPixelLimit against EnvironmentMaxPixels, the refusal naming the variable.
bool WithinEnvironmentPixelLimit(uint64_t width, uint64_t height, std::string* refusal);

#endif
