#include "drawing/wpg1_attributes.h"

#include <math.h>

#include "drawing/byte_cursor.h"
#include "drawing/color_bytes.h"
#include "drawing/wpg1_layout.h"

// Extended attributes (24): a u16 of flags, then one field per flag set, highest bit first:
//   bit     size  field
//   8000    2     two bytes (01 03, 01 01), not read
//   4000    2     u16, always 0, not read
//   2000    2     u16, always 0, not read
//   1000    4     pen width, pen height (u16); the 02 record's width is their mean
//   0800    4     pen color: red, green, blue, transparency
//   0400    4     pen back color
//   0200, 0100    never seen: size unknown
//   0080    2     u16, always 0, not read
//   0040    2     brush kind u16: low byte 0 a linear gradient, 2 solid (4000 set or not)
//   0020    4     gradient angle, 16.16 degrees counterclockwise
//   0010    4     two s16 (0 0, 8000 8000, 0 -36), not read
//   0008    2+    brush colors: count u16, count colors, then count - 1 u16 (01 00), not read
//   0004    4     brush back color
//   0002, 0001    never seen: size unknown
enum {
    EXT_PEN_FIRST = 0x8000,
    EXT_PEN_SECOND = 0x4000,
    EXT_PEN_THIRD = 0x2000,
    EXT_PEN_SIZE = 0x1000,
    EXT_PEN_COLOR = 0x0800,
    EXT_PEN_BACK = 0x0400,
    EXT_UNKNOWN_HIGH = 0x0300,
    EXT_BRUSH_FIRST = 0x0080,
    EXT_BRUSH_KIND = 0x0040,
    EXT_GRADIENT_ANGLE = 0x0020,
    EXT_GRADIENT_OFFSETS = 0x0010,
    EXT_BRUSH_COLORS = 0x0008,
    EXT_BRUSH_BACK = 0x0004,
    EXT_UNKNOWN_LOW = 0x0003,
    BRUSH_KIND_LINEAR = 0,
    BRUSH_KIND_SOLID = 2,
};

namespace {

// Dash lengths in 1200ths of an inch for line styles 2 and up; the styles past the table repeat
// its last one.
const double kDashes[][6] = {
    {120, 60, 0, 0, 0, 0},     // 2 long dash
    {12, 36, 0, 0, 0, 0},      // 3 dotted
    {96, 36, 12, 36, 0, 0},    // 4 dash dot
    {72, 48, 0, 0, 0, 0},      // 5 medium dash
    {96, 36, 12, 36, 12, 36},  // 6 dash dot dot
    {36, 36, 0, 0, 0, 0},      // 7 short dash
};

void FillChanged(Wpg1Attributes* a) { a->stops_valid = false; }

}  // namespace

void Wpg1InitAttributes(Wpg1Attributes* attributes) {
    *attributes = Wpg1Attributes();
    Wpg1DefaultPalette(attributes->palette);
}

void Wpg1ReadColorMap(const uint8_t* payload, size_t size, Wpg1Attributes* a) {
    ByteCursor c = MakeCursor(payload, size);
    const uint32_t first = CursorU16(&c);
    const uint32_t count = CursorU16(&c);
    // Entries past 255 or past the record are left as they were.
    for (uint32_t i = 0; i < count && first + i < WPG1_PALETTE_ENTRIES && CursorLeft(c) >= 3; ++i) {
        DrawColor& entry = a->palette[first + i];
        entry.red = CursorU8(&c);
        entry.green = CursorU8(&c);
        entry.blue = CursorU8(&c);
        entry.alpha = 255;
    }
}

void Wpg1ReadFillAttributes(const uint8_t* payload, size_t size, Wpg1Attributes* a) {
    if (size < WPG1_FILL_SIZE) return;
    a->fill_style = payload[0];
    a->fill_colors[0] = a->palette[payload[1]];
    a->fill_color_count = 1;
    FillChanged(a);
}

void Wpg1ReadLineAttributes(const uint8_t* payload, size_t size, Wpg1Attributes* a) {
    if (size < WPG1_LINE_SIZE) return;
    a->line_style = payload[0];
    a->pen_color = a->palette[payload[1]];
    a->pen_width = payload[2] | (payload[3] << 8);
}

bool Wpg1ReadExtendedAttributes(const uint8_t* payload, size_t size, Wpg1Attributes* a) {
    ByteCursor c = MakeCursor(payload, size);
    const uint16_t flags = CursorU16(&c);
    if (!c.ok) return true;
    if (flags & EXT_PEN_FIRST) CursorSkip(&c, 2);
    if (flags & EXT_PEN_SECOND) CursorSkip(&c, 2);
    if (flags & EXT_PEN_THIRD) CursorSkip(&c, 2);
    if (flags & EXT_PEN_SIZE) {
        const double w = CursorU16(&c), h = CursorU16(&c);
        if (c.ok) a->pen_width = (w + h) / 2;
    }
    if (flags & EXT_PEN_COLOR) {
        const DrawColor color = CursorColor(&c);
        if (c.ok) a->pen_color = color;
    }
    if (flags & EXT_PEN_BACK) CursorSkip(&c, 4);
    if (flags & EXT_UNKNOWN_HIGH) return false;
    if (flags & EXT_BRUSH_FIRST) CursorSkip(&c, 2);
    if (flags & EXT_BRUSH_KIND) {
        const uint16_t kind = CursorU16(&c);
        if (c.ok) a->fill_kind = kind;
    }
    if (flags & EXT_GRADIENT_ANGLE) {
        const int32_t angle = CursorS32(&c);
        if (c.ok) a->gradient_angle = angle / 65536.0;
    }
    if (flags & EXT_GRADIENT_OFFSETS) CursorSkip(&c, 4);
    if (flags & EXT_BRUSH_COLORS) {
        const uint32_t count = CursorU16(&c);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < count && c.ok; ++i) {
            const DrawColor color = CursorColor(&c);
            if (c.ok && kept < WPG1_MAX_FILL_COLORS) a->fill_colors[kept++] = color;
        }
        if (kept > 0) a->fill_color_count = kept;
        if (count > 1) CursorSkip(&c, (size_t)(count - 1) * 2);
    }
    if (flags & EXT_BRUSH_BACK) {
        const DrawColor color = CursorColor(&c);
        if (c.ok) a->fill_back = color;
    }
    FillChanged(a);
    return (flags & EXT_UNKNOWN_LOW) == 0;
}

DrawPen Wpg1MakePen(Wpg1Attributes* a, Drawing* drawing) {
    DrawPen pen;
    pen.visible = a->line_style != 0;
    pen.color = a->pen_color;
    pen.width = a->pen_width;
    if (a->line_style >= 2) {
        if (a->dash_count == 0 || a->dashes_style != a->line_style) {
            const size_t rows = sizeof(kDashes) / sizeof(kDashes[0]);
            const size_t index = (size_t)(a->line_style - 2);
            const double* row = kDashes[index < rows ? index : rows - 1];
            a->first_dash = (uint32_t)drawing->dashes.size();
            a->dash_count = 0;
            for (int i = 0; i < 6 && row[i] > 0; ++i, ++a->dash_count) drawing->dashes.push_back(row[i]);
            a->dashes_style = a->line_style;
        }
        pen.first_dash = a->first_dash;
        pen.dash_count = a->dash_count;
    }
    return pen;
}

DrawColor Wpg1FillColor(const Wpg1Attributes& a) { return a.fill_colors[0]; }

DrawBrush Wpg1MakeBrush(Wpg1Attributes* a, Drawing* drawing) {
    DrawBrush brush;
    brush.color = a->fill_colors[0];
    brush.back_color = a->fill_back;
    if (a->fill_style == 0) {
        brush.kind = BRUSH_NONE;
        return brush;
    }
    if (a->fill_style >= 2) {
        brush.kind = BRUSH_PATTERN;
        brush.pattern = a->fill_style;
        return brush;
    }
    if ((a->fill_kind & 0xFF) != BRUSH_KIND_LINEAR || a->fill_color_count < 2) {
        brush.kind = BRUSH_SOLID;
        return brush;
    }
    brush.kind = BRUSH_LINEAR_GRADIENT;
    if (!a->stops_valid) {
        a->first_stop = (uint32_t)drawing->stops.size();
        a->stop_count = a->fill_color_count;
        for (uint32_t i = 0; i < a->fill_color_count; ++i) {
            DrawGradientStop stop;
            stop.offset = (double)i / (a->fill_color_count - 1);
            stop.color = a->fill_colors[i];
            drawing->stops.push_back(stop);
        }
        a->stops_valid = true;
    }
    brush.first_stop = a->first_stop;
    brush.stop_count = a->stop_count;
    // From the first color to the last along the angle, across the object's box (y down there).
    const double radians = a->gradient_angle * 3.14159265358979323846 / 180.0;
    const double dx = cos(radians) / 2, dy = -sin(radians) / 2;
    brush.x1 = 0.5 - dx;
    brush.y1 = 0.5 - dy;
    brush.x2 = 0.5 + dx;
    brush.y2 = 0.5 + dy;
    return brush;
}
