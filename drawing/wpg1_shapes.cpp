#include <math.h>

#include <string>

#include "drawing/byte_cursor.h"
#include "drawing/wpg1_layout.h"
#include "drawing/wpg1_read_state.h"
#include "drawing/wpg1_text.h"
#include "drawing/wpg1_transform.h"

namespace {

const double kPi = 3.14159265358979323846;

DrawObject Styled(Wpg1Reader* r, DrawObjectKind kind, bool filled) {
    DrawObject o;
    o.kind = kind;
    o.pen = Wpg1MakePen(&r->attributes, r->out);
    if (filled) {
        o.brush = Wpg1MakeBrush(&r->attributes, r->out);
    } else {
        o.brush.kind = BRUSH_NONE;
    }
    return o;
}

// Points of a polyline, polygon or curve; as many as the record holds when it claims more.
uint32_t PointCount(Wpg1Reader* r, ByteCursor* c, uint32_t count) {
    const size_t held = CursorLeft(*c) / 4;
    if (count > held) {
        Wpg1Warn(r, "a record claims more points than it holds; the points it holds are kept");
        count = (uint32_t)held;
    }
    return count;
}

void PushPoint(Wpg1Reader* r, ByteCursor* c) {
    DrawPoint p;
    p.x = CursorS16(c);
    p.y = CursorS16(c);
    r->out->points.push_back(p);
}

// A path of straight segments (06, 08, 05) or of cubics (13, 1F); curves whose last cubic lacks
// points end in straight segments to the points there are.
void AddPath(Wpg1Reader* r, ByteCursor* c, uint32_t count, bool closed, bool curved) {
    count = PointCount(r, c, count);
    if (count < 2 || !Wpg1Room(r, 1, count)) return;
    Drawing& d = *r->out;
    DrawObject o = Styled(r, OBJECT_PATH, closed);
    o.first_point = (uint32_t)d.points.size();
    o.first_verb = (uint32_t)d.verbs.size();
    for (uint32_t i = 0; i < count; ++i) PushPoint(r, c);
    d.verbs.push_back(VERB_MOVE);
    uint32_t i = 1;
    if (curved)
        for (; i + 3 <= count; i += 3) d.verbs.push_back(VERB_CUBIC);
    for (; i < count; ++i) d.verbs.push_back(VERB_LINE);
    if (closed) d.verbs.push_back(VERB_CLOSE);
    o.point_count = count;
    o.verb_count = (uint32_t)d.verbs.size() - o.first_verb;
    d.objects.push_back(o);
}

}  // namespace

enum { MAX_WARNINGS = 32 };

void Wpg1Warn(Wpg1Reader* r, const char* text) {
    if (r->out->warnings.size() < MAX_WARNINGS) r->out->warnings.push_back(text);
}

bool Wpg1Room(Wpg1Reader* r, uint32_t objects, uint64_t points) {
    if (r->full) return false;
    const Drawing& d = *r->out;
    // One object stays free for each open group's end.
    const uint64_t owed = r->figure_ends.size();
    if (d.objects.size() + objects + owed > r->limits->max_objects || d.points.size() + points > r->limits->max_points) {
        r->full = true;
        Wpg1Warn(r, "too many objects or points for the limits; the drawing is cut there");
        return false;
    }
    return true;
}

void Wpg1ReadPolyline(Wpg1Reader* r, const Wpg1Record& rec, bool closed) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    const uint32_t count = CursorU16(&c);
    AddPath(r, &c, count, closed, false);
}

void Wpg1ReadLine(Wpg1Reader* r, const Wpg1Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    AddPath(r, &c, 2, false, false);
}

void Wpg1ReadCurve(Wpg1Reader* r, const Wpg1Record& rec, bool closed) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    if (!closed) CursorSkip(&c, WPG1_CURVED_POLYLINE_SKIP);
    const uint32_t count = CursorU16(&c);
    if (c.ok) AddPath(r, &c, count, closed, true);
}

void Wpg1ReadRectangle(Wpg1Reader* r, const Wpg1Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    const double x = CursorS16(&c), y = CursorS16(&c), w = CursorS16(&c), h = CursorS16(&c);
    if (!c.ok || !Wpg1Room(r, 1, 0)) return;
    DrawObject o = Styled(r, OBJECT_RECTANGLE, true);
    // The corner is kept as the top-left in y-up units until the page flip.
    o.corner.x = w < 0 ? x + w : x;
    o.corner.y = h < 0 ? y : y + h;
    o.width = fabs(w);
    o.height = fabs(h);
    r->out->objects.push_back(o);
}

void Wpg1ReadEllipse(Wpg1Reader* r, const Wpg1Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    DrawObject o;
    o.center.x = CursorS16(&c);
    o.center.y = CursorS16(&c);
    o.radius_x = CursorS16(&c);
    o.radius_y = CursorS16(&c);
    o.rotation = CursorU16(&c);
    o.start_angle = CursorU16(&c);
    o.end_angle = CursorU16(&c);
    const uint16_t flags = CursorU16(&c);
    if (!c.ok || !Wpg1Room(r, 1, 0)) return;
    const bool whole = fmod(fabs(o.end_angle - o.start_angle), 360.0) == 0;
    const DrawObjectKind kind = whole ? OBJECT_ELLIPSE : OBJECT_ARC;
    const DrawArcClose close = (flags & WPG1_ARC_PIE) ? ARC_PIE : (flags & WPG1_ARC_CHORD) ? ARC_CHORD : ARC_OPEN;
    const DrawObject styled = Styled(r, kind, whole || close != ARC_OPEN);
    o.kind = kind;
    o.pen = styled.pen;
    o.brush = styled.brush;
    o.radius_x = fabs(o.radius_x);
    o.radius_y = fabs(o.radius_y);
    o.arc_close = close;
    r->out->objects.push_back(o);
}

// Text type 2 (18), placed by the transform before it: the box's center moves with it, the font
// scales by its area and turns by its angle. Without a font change code the font fits the box.
void Wpg1ReadText2(Wpg1Reader* r, const Wpg1Record& rec, const DrawTransform& m) {
    Wpg1Text text;
    if (!Wpg1ParseText2(r->bytes + rec.payload, rec.size, &text) || text.utf8.empty() ||
        !Wpg1Room(r, 1, 0))
        return;
    const double scale = sqrt(fabs(m.a * m.d - m.b * m.c));
    const double s = scale > 0 ? scale : 1;
    const double box_w = fabs(text.box_max.x - text.box_min.x);
    const double box_h = fabs(text.box_max.y - text.box_min.y);
    double font = text.size * text.size_ratio;
    if (font <= 0) {
        const double by_width = box_w / (0.6 * (double)text.utf8.size());
        font = box_h < by_width ? box_h : by_width;
    }
    font *= s;
    DrawPoint middle;
    middle.x = (text.box_min.x + text.box_max.x) / 2;
    middle.y = (text.box_min.y + text.box_max.y) / 2;
    middle = ApplyTransform(m, middle);
    const double angle = atan2(m.b, m.a);
    // The baseline sits a third of an em below the middle, so capitals center on it.
    DrawObject o;
    o.kind = OBJECT_TEXT;
    o.brush.kind = BRUSH_NONE;
    o.pen.visible = false;
    o.anchor.x = middle.x - 0.35 * font * sin(angle);
    o.anchor.y = middle.y - 0.35 * font * cos(angle);
    o.text_anchor = TEXT_MIDDLE;
    o.font_size = font;
    o.text_angle = angle * 180 / kPi;
    o.text_color = text.has_color ? text.color : Wpg1FillColor(r->attributes);
    o.text = (uint32_t)r->out->texts.size();
    DrawText t;
    t.utf8 = text.utf8;
    t.bold = text.bold;
    t.italic = text.italic;
    r->out->texts.push_back(t);
    r->out->objects.push_back(o);
}

// Text type 1 (0C) at its point, in the height the last text attributes (0D) gave.
void Wpg1ReadText1(Wpg1Reader* r, const Wpg1Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    const size_t length = CursorU16(&c);
    DrawObject o;
    o.anchor.x = CursorS16(&c);
    o.anchor.y = CursorS16(&c);
    if (!c.ok) return;
    DrawText t;
    for (size_t i = 0; i < length && CursorLeft(c) > 0; ++i) {
        const uint8_t ch = CursorU8(&c);
        t.utf8.push_back(ch >= 0x20 && ch <= 0x7E ? (char)ch : '?');
    }
    if (t.utf8.empty() || !Wpg1Room(r, 1, 0)) return;
    o.kind = OBJECT_TEXT;
    o.brush.kind = BRUSH_NONE;
    o.pen.visible = false;
    o.font_size = r->text_1_height > 0 ? r->text_1_height : WPG1_UNITS_PER_INCH / 6.0;  // 12 point
    o.text_color = r->attributes.pen_color;
    o.text = (uint32_t)r->out->texts.size();
    r->out->texts.push_back(t);
    r->out->objects.push_back(o);
}

// A bitmap at its placement (14), or from the page's corner at its own resolution (0B; 75 dpi
// when it names none).
void Wpg1ReadBitmap(Wpg1Reader* r, const Wpg1Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (rec.type == WPG1_BITMAP_2) {
        CursorSkip(&c, WPG1_BITMAP_2_PLACEMENT);
        x1 = CursorS16(&c);
        y1 = CursorS16(&c);
        x2 = CursorS16(&c);
        y2 = CursorS16(&c);
    }
    const uint32_t width = CursorU16(&c), height = CursorU16(&c);
    CursorSkip(&c, 2);
    const double x_res = CursorU16(&c), y_res = CursorU16(&c);
    if (!c.ok || width == 0 || height == 0 || !Wpg1Room(r, 1, 0)) return;
    if (rec.type == WPG1_BITMAP_1) {
        x2 = width * (double)WPG1_UNITS_PER_INCH / (x_res > 0 ? x_res : 75);
        y2 = height * (double)WPG1_UNITS_PER_INCH / (y_res > 0 ? y_res : 75);
    }
    DrawBitmap b;
    b.record_offset = (uint32_t)rec.start;
    b.record_size = (uint32_t)(rec.payload + rec.size - rec.start);
    b.ordinal = r->bitmaps++;
    b.width = width;
    b.height = height;
    DrawObject o;
    o.kind = OBJECT_BITMAP;
    o.brush.kind = BRUSH_NONE;
    o.pen.visible = false;
    o.corner.x = x1 < x2 ? x1 : x2;
    o.corner.y = y1 > y2 ? y1 : y2;
    o.width = fabs(x2 - x1);
    o.height = fabs(y2 - y1);
    o.bitmap = (uint32_t)r->out->bitmaps.size();
    r->out->bitmaps.push_back(b);
    r->out->objects.push_back(o);
}

