// The graphics text record type 2 (18) of a WPG 1 drawing: a text box and a run of WordPerfect
// 5 document text (characters and function codes) that names the font size and attributes.
//
// Contract: false when the record is too short for its box; otherwise the box, the string (its
// printable characters as UTF-8, codes left out) and what the codes before the first character
// set. Reads only inside the payload.
#ifndef WPG_DRAWING_WPG1_TEXT_H
#define WPG_DRAWING_WPG1_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "drawing/drawing_model.h"

struct Wpg1Text {
    std::string utf8;
    DrawPoint box_min, box_max;  // file units, y up
    double size = 0;             // font size in file units from a font change code; 0 when none
    double size_ratio = 1;       // the size and position attributes' scale (small 0.8 ...)
    bool bold = false, italic = false;
    bool has_color = false;
    DrawColor color;
};

bool Wpg1ParseText2(const uint8_t* payload, size_t size, Wpg1Text* text);

#endif
