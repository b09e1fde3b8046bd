#include <math.h>

#include <new>
#include <string>
#include <vector>

#include "drawing/byte_cursor.h"
#include "drawing/read_drawing.h"
#include "drawing/wpg1_attributes.h"
#include "drawing/wpg1_layout.h"
#include "drawing/wpg1_text.h"
#include "drawing/wpg1_transform.h"

namespace {

struct Record {
    uint8_t type = 0;
    size_t start = 0;    // the type byte
    size_t payload = 0;  // the payload's first byte
    size_t size = 0;
};

struct Reader {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    const DrawingLimits* limits = nullptr;
    Drawing* out = nullptr;
    Wpg1Attributes attributes;
    std::vector<size_t> figure_ends;  // one per open group: the offset where it ends
    bool have_transform = false;
    DrawTransform transform;
    bool full = false;  // a limit was reached: the rest of the file is left out
    double text_1_height = 0;
    uint32_t bitmaps = 0;
};

const double kPi = 3.14159265358979323846;

void CountUnknown(Reader* r, uint8_t type) {
    for (auto& entry : r->out->unknown_records)
        if (entry.first == type) {
            ++entry.second;
            return;
        }
    r->out->unknown_records.push_back({type, 1});
}

// Room for objects and points under the limits; once there is none, the rest of the file is cut.
bool Room(Reader* r, uint32_t objects, uint64_t points) {
    if (r->full) return false;
    const Drawing& d = *r->out;
    // Two more objects stay free for the group ends still owed.
    const uint64_t owed = r->figure_ends.size();
    if (d.objects.size() + objects + owed > r->limits->max_objects ||
        d.points.size() + points > r->limits->max_points) {
        r->full = true;
        r->out->warnings.push_back("too many objects or points; the drawing is cut there");
        return false;
    }
    return true;
}

DrawObject Styled(Reader* r, DrawObjectKind kind, bool filled) {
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

void OpenGroup(Reader* r, size_t end) {
    DrawObject o;
    o.kind = OBJECT_GROUP_BEGIN;
    r->out->objects.push_back(o);
    r->figure_ends.push_back(end);
}

void CloseGroup(Reader* r) {
    DrawObject o;
    o.kind = OBJECT_GROUP_END;
    r->out->objects.push_back(o);
    r->figure_ends.pop_back();
}

void CloseGroupsBefore(Reader* r, size_t offset) {
    while (!r->figure_ends.empty() && r->figure_ends.back() <= offset) CloseGroup(r);
}

// Points of a polyline, polygon or curve; as many as the record holds when it claims more.
uint32_t PointCount(Reader* r, ByteCursor* c, uint32_t count) {
    const size_t held = CursorLeft(*c) / 4;
    if (count > held) {
        r->out->warnings.push_back("a record claims more points than it holds; the points it holds are kept");
        count = (uint32_t)held;
    }
    return count;
}

void PushPoint(Reader* r, ByteCursor* c) {
    DrawPoint p;
    p.x = CursorS16(c);
    p.y = CursorS16(c);
    r->out->points.push_back(p);
}

// A path of straight segments (06, 08, 05) or of cubics (13, 1F); curves whose last cubic lacks
// points end in straight segments to the points there are.
void AddPath(Reader* r, ByteCursor* c, uint32_t count, bool closed, bool curved) {
    count = PointCount(r, c, count);
    if (count < 2 || !Room(r, 1, count)) return;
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

void ReadPolyline(Reader* r, const Record& rec, bool closed) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    const uint32_t count = CursorU16(&c);
    AddPath(r, &c, count, closed, false);
}

void ReadLine(Reader* r, const Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    AddPath(r, &c, 2, false, false);
}

void ReadCurve(Reader* r, const Record& rec, bool closed) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    if (!closed) CursorSkip(&c, WPG1_CURVED_POLYLINE_SKIP);
    const uint32_t count = CursorU16(&c);
    if (c.ok) AddPath(r, &c, count, closed, true);
}

void ReadRectangle(Reader* r, const Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    const double x = CursorS16(&c), y = CursorS16(&c), w = CursorS16(&c), h = CursorS16(&c);
    if (!c.ok || !Room(r, 1, 0)) return;
    DrawObject o = Styled(r, OBJECT_RECTANGLE, true);
    // The corner is kept as the top-left in y-up units until the page flip.
    o.corner.x = w < 0 ? x + w : x;
    o.corner.y = h < 0 ? y : y + h;
    o.width = fabs(w);
    o.height = fabs(h);
    r->out->objects.push_back(o);
}

void ReadEllipse(Reader* r, const Record& rec) {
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
    if (!c.ok || !Room(r, 1, 0)) return;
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
void ReadText2(Reader* r, const Record& rec, const DrawTransform& m) {
    Wpg1Text text;
    if (!Wpg1ReadText2(r->bytes + rec.payload, rec.size, &text) || text.utf8.empty() || !Room(r, 1, 0)) return;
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
    middle = Wpg1Apply(m, middle);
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
void ReadText1(Reader* r, const Record& rec) {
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
    if (t.utf8.empty() || !Room(r, 1, 0)) return;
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
void ReadBitmap(Reader* r, const Record& rec) {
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
    if (!c.ok || width == 0 || height == 0 || !Room(r, 1, 0)) return;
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

void ReadFigure(Reader* r, const Record& rec) {
    ByteCursor c = MakeCursor(r->bytes + rec.payload, rec.size);
    const uint64_t extent = CursorU32(&c);
    if (!c.ok) return;
    if (r->figure_ends.size() >= r->limits->max_depth) {
        r->out->warnings.push_back("figures nested too deep; the inner ones are read flat");
        return;
    }
    if (!Room(r, 2, 0)) return;
    uint64_t end = rec.payload + WPG1_FIGURE_SIZE_FIELD + extent;
    if (end > r->size) {
        r->out->warnings.push_back("a figure claims bytes past the end of the file; it is cut there");
        end = r->size;
    }
    // A figure never outlasts the one around it.
    if (!r->figure_ends.empty() && end > r->figure_ends.back()) end = r->figure_ends.back();
    OpenGroup(r, (size_t)end);
}

bool NextRecord(ByteCursor* c, Record* rec) {
    rec->start = c->pos;
    rec->type = CursorU8(c);
    const uint32_t length = CursorVariable(c);
    if (!c->ok) return false;
    rec->payload = c->pos;
    rec->size = length;
    if (length > CursorLeft(*c)) return false;
    CursorSkip(c, length);
    return true;
}

// What drew anything: the objects that are not group markers.
bool HasDrawing(const Drawing& d) {
    for (const DrawObject& o : d.objects)
        if (o.kind != OBJECT_GROUP_BEGIN && o.kind != OBJECT_GROUP_END) return true;
    return false;
}

// The page from the start record, or the objects' extent when it names none; then every
// coordinate flipped from the file's y up to the page's y down.
void PlaceOnPage(Drawing* d, double width, double height) {
    if (width <= 0 || height <= 0) {
        double w = 0, h = 0;
        auto grow = [&](double x, double y) {
            if (x > w) w = x;
            if (y > h) h = y;
        };
        for (const DrawPoint& p : d->points) grow(p.x, p.y);
        for (const DrawObject& o : d->objects) {
            grow(o.center.x + o.radius_x, o.center.y + o.radius_y);
            grow(o.corner.x + o.width, o.corner.y);
            grow(o.anchor.x, o.anchor.y + o.font_size);
        }
        width = w > 1 ? w : 1;
        height = h > 1 ? h : 1;
    }
    d->page_width = width;
    d->page_height = height;
    for (DrawPoint& p : d->points) p.y = height - p.y;
    for (DrawObject& o : d->objects) {
        o.center.y = height - o.center.y;
        o.corner.y = height - o.corner.y;
        o.anchor.y = height - o.anchor.y;
        // The y-up matrix seen through the flip on both sides: (x, y) -> (x, height - y).
        const DrawTransform t = o.transform;
        o.transform.b = -t.b;
        o.transform.c = -t.c;
        o.transform.e = t.c * height + t.e;
        o.transform.f = height - t.d * height - t.f;
    }
}

void ReadRecords(Reader* r) {
    ByteCursor c = MakeCursor(r->bytes, r->size);
    CursorSeek(&c, WPG1_FIRST_RECORD);
    double page_w = 0, page_h = 0;
    bool have_page = false;
    Record rec;
    while (!r->full && CursorLeft(c) > 0) {
        if (!NextRecord(&c, &rec)) {
            r->out->warnings.push_back("a record at byte " + std::to_string(rec.start) +
                                       " runs past the end of the file; the drawing is cut there");
            break;
        }
        CloseGroupsBefore(r, rec.start);
        const uint8_t* payload = r->bytes + rec.payload;
        // The transform (2E) places the next object: BORDERS-BD_DRVIN's tail lights sit on the
        // fins and BD_SIGN's rivets on the lamps' brackets only through it.
        DrawTransform transform;
        bool transformed = false;
        const bool drawn = rec.type == WPG1_POLYLINE || rec.type == WPG1_POLYGON || rec.type == WPG1_LINE ||
                           rec.type == WPG1_RECTANGLE || rec.type == WPG1_ELLIPSE ||
                           rec.type == WPG1_CURVED_POLYLINE || rec.type == WPG1_CURVED_POLYGON ||
                           rec.type == WPG1_TEXT_1 || rec.type == WPG1_TEXT_2 ||
                           rec.type == WPG1_BITMAP_1 || rec.type == WPG1_BITMAP_2;
        if (drawn && r->have_transform) {
            transform = r->transform;
            transformed = true;
            r->have_transform = false;
        }
        const size_t first_new = r->out->objects.size();
        switch (rec.type) {
            case WPG1_START:
                if (!have_page && rec.size >= WPG1_START_SIZE) {
                    page_w = payload[WPG1_START_WIDTH] | (payload[WPG1_START_WIDTH + 1] << 8);
                    page_h = payload[WPG1_START_HEIGHT] | (payload[WPG1_START_HEIGHT + 1] << 8);
                    have_page = true;
                }
                break;
            case WPG1_END: CursorSeek(&c, r->size); break;
            case WPG1_COLOR_MAP: Wpg1ReadColorMap(payload, rec.size, &r->attributes); break;
            case WPG1_FILL_ATTRIBUTES: Wpg1ReadFillAttributes(payload, rec.size, &r->attributes); break;
            case WPG1_LINE_ATTRIBUTES: Wpg1ReadLineAttributes(payload, rec.size, &r->attributes); break;
            case WPG1_EXT_ATTRIBUTES:
                if (!Wpg1ReadExtendedAttributes(payload, rec.size, &r->attributes))
                    r->out->warnings.push_back("extended attributes with a field of unknown size; read up to it");
                break;
            case WPG1_OBJECT_TRANSFORM:
                r->have_transform = Wpg1ReadTransform(payload, rec.size, &r->transform);
                if (!r->have_transform) CountUnknown(r, rec.type);
                break;
            case WPG1_TEXT_ATTRIBUTES:
                if (rec.size >= WPG1_TEXT_ATTRIBUTES_HEIGHT + 2)
                    r->text_1_height = payload[WPG1_TEXT_ATTRIBUTES_HEIGHT] | (payload[WPG1_TEXT_ATTRIBUTES_HEIGHT + 1] << 8);
                break;
            case WPG1_LINE: ReadLine(r, rec); break;
            case WPG1_POLYLINE: ReadPolyline(r, rec, false); break;
            case WPG1_POLYGON: ReadPolyline(r, rec, true); break;
            case WPG1_RECTANGLE: ReadRectangle(r, rec); break;
            case WPG1_ELLIPSE: ReadEllipse(r, rec); break;
            case WPG1_CURVED_POLYLINE: ReadCurve(r, rec, false); break;
            case WPG1_CURVED_POLYGON: ReadCurve(r, rec, true); break;
            case WPG1_TEXT_1: ReadText1(r, rec); break;
            case WPG1_TEXT_2: ReadText2(r, rec, transform); break;
            case WPG1_BITMAP_1:
            case WPG1_BITMAP_2: ReadBitmap(r, rec); break;
            case WPG1_START_FIGURE: ReadFigure(r, rec); break;
            // The drawn copy follows a 2F in the stream (already transformed), so its
            // untransformed records inside are passed over, as are the settings that draw nothing.
            case WPG1_OBJECT_ORIGINAL:
            case WPG1_ORIGINAL_END:
            case WPG1_OBJECT_END:
            case WPG1_OBJECT_ID:
            case WPG1_DOCUMENT_SETTINGS:
            case WPG1_EXTENSION_VERSION: break;
            default: CountUnknown(r, rec.type); break;
        }
        // Text took its transform already; other objects keep it, y-up, until the page flip.
        if (transformed && rec.type != WPG1_TEXT_2)
            for (size_t i = first_new; i < r->out->objects.size(); ++i) r->out->objects[i].transform = transform;
    }
    while (!r->figure_ends.empty()) CloseGroup(r);
    PlaceOnPage(r->out, page_w, page_h);
}

bool IsWpg1(const uint8_t* bytes, size_t size) {
    return bytes && size >= WPG1_FIRST_RECORD && bytes[0] == 0xFF && bytes[1] == 'W' && bytes[2] == 'P' &&
           bytes[3] == 'C' && bytes[10] == 1;
}

}  // namespace

bool ReadWpg1Drawing(const uint8_t* bytes, size_t size, const DrawingLimits& limits, Drawing* out,
                     std::string* error) {
    // The model's vectors are the only allocations: a file too big for memory is refused, never thrown.
    try {
        *out = Drawing();
        out->version = 1;
        out->units_per_inch = WPG1_UNITS_PER_INCH;
        if (!IsWpg1(bytes, size)) {
            *error = "not a WPG 1 file";
            return false;
        }
        Reader r;
        r.bytes = bytes;
        r.size = size;
        r.limits = &limits;
        r.out = out;
        Wpg1InitAttributes(&r.attributes);
        ReadRecords(&r);
        if (!HasDrawing(*out)) {
            *error = "no drawing object in the file";
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        *out = Drawing();
        *error = "out of memory reading the drawing";
        return false;
    }
}
