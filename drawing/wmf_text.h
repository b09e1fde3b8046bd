// The text of a Windows metafile that a WPG 2 Object_Image record holds (a report's labels):
// each string with its place, font, size, turn, alignment and color, in the metafile's frame.
//
// Contract: reads only inside the bytes given; false when they start with no placeable
// metafile header or its frame is empty. Records past the bytes, or cut short, end the walk;
// at most kMaxWmfTexts strings are kept. Nothing else of the metafile is drawn yet.
#ifndef WPG_DRAWING_WMF_TEXT_H
#define WPG_DRAWING_WMF_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "drawing/drawing_model.h"

struct WmfText {
    std::string utf8;
    std::string font;
    bool bold = false, italic = false;
    DrawPoint anchor;   // the baseline's point, in frame units from the frame's top-left, y down
    DrawTextAnchor text_anchor = TEXT_START;
    double size = 0;    // the em size, in frame units
    double angle = 0;   // degrees counterclockwise
    DrawColor color;
};

struct WmfFrame {
    double width = 0, height = 0;  // the frame, in its own units
    double units_per_inch = 0;
};

enum { kMaxWmfTexts = 65536 };

bool ReadWmfTexts(const uint8_t* bytes, size_t size, WmfFrame* frame, std::vector<WmfText>* texts);

#endif
