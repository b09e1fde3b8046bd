// A CSS colour as --background takes it, as browsers and rsvg-convert -b read one: the named
// colours (case-insensitive, "transparent" too), #rgb, #rgba, #rrggbb, #rrggbbaa, and
// rgb()/rgba() with numbers or percentages, commas or spaces, alpha as a number 0-1 or a
// percentage (rgb(255 0 0 / 50%)). Values out of range are clamped, as CSS does.
#ifndef WPG_HOSTS_WPG_CLI_CSS_COLOR_H
#define WPG_HOSTS_WPG_CLI_CSS_COLOR_H

#include <stdint.h>

#include <string>

// red, green, blue, alpha (255 opaque); false when text is no colour.
bool ParseCssColor(const std::string& text, uint8_t rgba[4]);

#endif
