#include "drawing/read_drawing.h"

// Stands in until the WPG 1 reader lands beside this library.
bool ReadWpg1Drawing(const uint8_t*, size_t, const DrawingLimits&, Drawing* out, std::string* error) {
    *out = Drawing();
    *error = "WPG 1 drawings are read elsewhere";
    return false;
}
