// The pen and brush a WPG 1 drawing's next objects take: set by the fill and line attribute
// records (01, 02) through the palette, then refined by the extended attribute record (24) with
// true colors and gradients, and turned into the model's pen and brush for each object.
//
// Contract: every record only updates the state (a short or odd record updates what it holds
// and leaves the rest); MakePen and MakeBrush push dashes and gradient stops into the drawing
// and return a pen or brush whose indices lie inside it.
#ifndef WPG_DRAWING_WPG1_ATTRIBUTES_H
#define WPG_DRAWING_WPG1_ATTRIBUTES_H

#include <stddef.h>
#include <stdint.h>

#include "drawing/drawing_model.h"
#include "drawing/wpg1_palette.h"

enum { WPG1_MAX_FILL_COLORS = 16 };

struct Wpg1Attributes {
    DrawColor palette[WPG1_PALETTE_ENTRIES];

    uint8_t line_style = 1;  // 0 none, 1 solid, 2 and up a dash
    DrawColor pen_color;
    double pen_width = 1;

    uint8_t fill_style = 1;  // 0 hollow, 1 solid, 2 and up a pattern
    uint16_t fill_kind = 2;  // the 24 record's brush kind: low byte 0 a linear gradient, 2 solid
    double gradient_angle = 0;  // degrees counterclockwise
    DrawColor fill_colors[WPG1_MAX_FILL_COLORS];
    uint32_t fill_color_count = 1;
    DrawColor fill_back{255, 255, 255, 255};

    // Stops and dashes already pushed for the current state, reused until it changes.
    bool stops_valid = false;
    uint32_t first_stop = 0, stop_count = 0;
    uint8_t dashes_style = 0;
    uint32_t first_dash = 0, dash_count = 0;
};

void Wpg1InitAttributes(Wpg1Attributes* attributes);
void Wpg1ReadColorMap(const uint8_t* payload, size_t size, Wpg1Attributes* attributes);
void Wpg1ReadFillAttributes(const uint8_t* payload, size_t size, Wpg1Attributes* attributes);
void Wpg1ReadLineAttributes(const uint8_t* payload, size_t size, Wpg1Attributes* attributes);
// False when the record holds a field of unknown size; the fields before it are applied.
bool Wpg1ReadExtendedAttributes(const uint8_t* payload, size_t size, Wpg1Attributes* attributes);

DrawPen Wpg1MakePen(Wpg1Attributes* attributes, Drawing* drawing);
DrawBrush Wpg1MakeBrush(Wpg1Attributes* attributes, Drawing* drawing);
// The solid color the brush would paint with (text takes it).
DrawColor Wpg1FillColor(const Wpg1Attributes& attributes);

#endif
