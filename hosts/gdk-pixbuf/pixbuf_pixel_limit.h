// The loader's pixel limit: a file whose bitmap declares more pixels than the limit is refused
// before any pixel memory is had, whatever size the application asks for, so a thumbnailer
// never spends gigabytes or minutes on a few hundred bytes. The limit is the wpg tool's
// default; WPG_MAX_PIXELS (decimal digits) sets another, 0 leaving only the format's
// 65535 x 65535. A value that is no such number keeps the default.
#ifndef WPG_HOSTS_GDK_PIXBUF_PIXBUF_PIXEL_LIMIT_H
#define WPG_HOSTS_GDK_PIXBUF_PIXBUF_PIXEL_LIMIT_H

#include <stdint.h>

#include <string>

// The limit in force, read from the environment at each call.
uint64_t PixbufMaxPixels();

// true when width x height is within the limit; otherwise false with *refusal in words,
// naming the size, the limit and the variable.
bool PixbufWithinPixelLimit(int32_t width, int32_t height, std::string* refusal);

#endif
