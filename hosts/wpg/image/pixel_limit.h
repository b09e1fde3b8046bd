// The pixel limit of decode and encode: an image whose header declares more pixels than the
// limit is refused before any output is made, so a few KB that declare 65535 x 65535 never
// turn into gigabytes of output. 0 leaves only the format's own 65535 x 65535.
#ifndef WPG_HOSTS_WPG_PIXEL_LIMIT_H
#define WPG_HOSTS_WPG_PIXEL_LIMIT_H

#include <stdint.h>

#include <string>

const uint64_t kDefaultMaxPixels = (uint64_t)1 << 28;  // 268435456, e.g. 16384 x 16384

// The value of --max-pixels: decimal digits only; false when it is no such number.
bool ParseMaxPixels(const char* text, uint64_t* limit);

// true when width x height is within limit; otherwise false with *refusal naming the size,
// the limit and the option.
bool WithinPixelLimit(uint64_t limit, uint64_t width, uint64_t height, std::string* refusal);

#endif
