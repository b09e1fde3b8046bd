#include "drawing/wpg2_shapes.h"

#include <math.h>

#include "drawing/wpg2_layout.h"
#include "drawing/wpg2_object_header.h"
#include "drawing/wpg2_records.h"

namespace {

const double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Where an outline's verbs and points go: the drawing's arrays, or the open compound's.
struct PathOut {
    std::vector<DrawVerb>* verbs;
    std::vector<DrawPoint>* points;
    DrawTransform to_page;
};

PathOut OutlineTarget(Wpg2State* state, const DrawTransform& object) {
    if (state->in_compound)
        return {&state->compound_verbs, &state->compound_points, ThenApply(object, state->compound_to_page)};
    return {&state->out->verbs, &state->out->points, ThenApply(object, state->to_page)};
}

void Add(PathOut* path, DrawVerb verb) { path->verbs->push_back(verb); }
void AddPoint(PathOut* path, DrawPoint p) { path->points->push_back(ApplyTransform(path->to_page, p)); }

// Makes the object of an outline just added from first_verb and first_point on, unless it
// joined a compound polygon.
void FinishOutline(Wpg2State* state, uint16_t flags, size_t first_verb, size_t first_point) {
    if (state->in_compound) return;
    DrawObject object = Wpg2PathObject(*state, flags);
    object.first_verb = (uint32_t)first_verb;
    object.verb_count = (uint32_t)(state->out->verbs.size() - first_verb);
    object.first_point = (uint32_t)first_point;
    object.point_count = (uint32_t)(state->out->points.size() - first_point);
    state->out->objects.push_back(object);
}

// Points the payload holds for a list of count entries of per_entry points each, cut to what is
// there (with a warning) and to what the limits leave.
uint32_t HeldEntries(Wpg2State* state, const ByteCursor& c, uint32_t count, uint32_t per_entry) {
    const size_t point_size = state->double_precision ? 8 : 4;
    const size_t held = CursorLeft(c) / (point_size * per_entry);
    if (count > held) {
        Wpg2Warn(state, "a point list is longer than its record; cut to the points it holds");
        count = (uint32_t)held;
    }
    if (!Wpg2Room(state, 1, (size_t)count * per_entry)) return 0;
    return count;
}

DrawPoint ReadPoint(Wpg2State* state, ByteCursor* c) {
    DrawPoint p;
    p.x = Wpg2Coordinate(c, state->double_precision);
    p.y = Wpg2Coordinate(c, state->double_precision);
    return p;
}

// A stroke width in object units that draws the pen's width on the page.
double LocalWidth(double width, const DrawTransform& t) {
    const double det = fabs(t.a * t.d - t.b * t.c);
    return det > 1e-12 ? width / sqrt(det) : width;
}

// Part of an ellipse, counterclockwise from start to start + sweep degrees, as cubics; the
// first point as a move when move is set, else as a line from where the path stands.
void AddEllipseArc(PathOut* path, DrawPoint center, double rx, double ry, double start, double sweep,
                   bool move) {
    const int segments = (int)ceil(fabs(sweep) / 90.0 - 1e-9) > 0 ? (int)ceil(fabs(sweep) / 90.0 - 1e-9) : 1;
    const double step = sweep / segments * kRadiansPerDegree;
    const double k = 4.0 / 3.0 * tan(step / 4);
    double t = start * kRadiansPerDegree;
    DrawPoint p = {center.x + rx * cos(t), center.y + ry * sin(t)};
    Add(path, move ? VERB_MOVE : VERB_LINE);
    AddPoint(path, p);
    for (int i = 0; i < segments; ++i) {
        const double t1 = t + step;
        const DrawPoint q = {center.x + rx * cos(t1), center.y + ry * sin(t1)};
        Add(path, VERB_CUBIC);
        AddPoint(path, {p.x - k * rx * sin(t), p.y + k * ry * cos(t)});
        AddPoint(path, {q.x + k * rx * sin(t1), q.y - k * ry * cos(t1)});
        AddPoint(path, q);
        t = t1;
        p = q;
    }
}

}  // namespace

DrawObject Wpg2PathObject(const Wpg2State& state, uint16_t flags) {
    DrawObject object;
    object.kind = OBJECT_PATH;
    object.pen = state.paint.pen;
    object.pen.visible = (flags & WPG2_OBJECT_FRAMED) != 0;
    object.brush = Wpg2Brush(state.paint, (flags & WPG2_OBJECT_FILLED) != 0);
    // Overlapping outlines of one shape leave holes, as the files' holes and windows need.
    object.fill_rule = FILL_EVEN_ODD;
    return object;
}

void ReadWpg2Polyline(Wpg2State* state, ByteCursor c) {
    Wpg2ObjectHeader header;
    if (!ReadWpg2ObjectHeader(&c, &header)) return;
    const uint32_t count = HeldEntries(state, c, CursorU16(&c), 1);
    if (!c.ok || count < 2) return;
    PathOut path = OutlineTarget(state, header.transform);
    const size_t first_verb = path.verbs->size(), first_point = path.points->size();
    for (uint32_t i = 0; i < count; ++i) {
        Add(&path, i == 0 ? VERB_MOVE : VERB_LINE);
        AddPoint(&path, ReadPoint(state, &c));
    }
    if (header.flags & WPG2_OBJECT_CLOSED) Add(&path, VERB_CLOSE);
    FinishOutline(state, header.flags, first_verb, first_point);
}

void ReadWpg2Polycurve(Wpg2State* state, ByteCursor c) {
    Wpg2ObjectHeader header;
    if (!ReadWpg2ObjectHeader(&c, &header)) return;
    const uint32_t count = HeldEntries(state, c, CursorU16(&c), 3);
    if (!c.ok || count < 2) return;
    // A closed curve takes one point more than its entries hold: the closing anchor again.
    if ((header.flags & WPG2_OBJECT_CLOSED) && !Wpg2Room(state, 1, (size_t)count * 3 + 1)) return;
    PathOut path = OutlineTarget(state, header.transform);
    const size_t first_verb = path.verbs->size(), first_point = path.points->size();
    // Each entry: the control point before its anchor, the anchor, the control point after.
    DrawPoint first_in = {}, first_anchor = {}, last_out = {};
    for (uint32_t i = 0; i < count; ++i) {
        const DrawPoint in = ReadPoint(state, &c);
        const DrawPoint anchor = ReadPoint(state, &c);
        const DrawPoint out = ReadPoint(state, &c);
        if (i == 0) {
            first_in = in;
            first_anchor = anchor;
            Add(&path, VERB_MOVE);
        } else {
            Add(&path, VERB_CUBIC);
            AddPoint(&path, last_out);
            AddPoint(&path, in);
        }
        AddPoint(&path, anchor);
        last_out = out;
    }
    if (header.flags & WPG2_OBJECT_CLOSED) {
        Add(&path, VERB_CUBIC);
        AddPoint(&path, last_out);
        AddPoint(&path, first_in);
        AddPoint(&path, first_anchor);
        Add(&path, VERB_CLOSE);
    }
    FinishOutline(state, header.flags, first_verb, first_point);
}

void ReadWpg2Rectangle(Wpg2State* state, ByteCursor c) {
    Wpg2ObjectHeader header;
    if (!ReadWpg2ObjectHeader(&c, &header)) return;
    const DrawPoint a = ReadPoint(state, &c), b = ReadPoint(state, &c);
    const double rx = fabs(Wpg2Coordinate(&c, state->double_precision));
    const double ry = fabs(Wpg2Coordinate(&c, state->double_precision));
    if (!c.ok || !Wpg2Room(state, 1, 16)) return;
    const DrawPoint low = {fmin(a.x, b.x), fmin(a.y, b.y)}, high = {fmax(a.x, b.x), fmax(a.y, b.y)};
    if (state->in_compound) {
        // Inside a compound polygon a rectangle is one more outline; its corners stay square.
        PathOut path = OutlineTarget(state, header.transform);
        Add(&path, VERB_MOVE);
        AddPoint(&path, low);
        Add(&path, VERB_LINE);
        AddPoint(&path, {high.x, low.y});
        Add(&path, VERB_LINE);
        AddPoint(&path, high);
        Add(&path, VERB_LINE);
        AddPoint(&path, {low.x, high.y});
        Add(&path, VERB_CLOSE);
        return;
    }
    DrawObject object = Wpg2PathObject(*state, header.flags | WPG2_OBJECT_CLOSED);
    object.kind = OBJECT_RECTANGLE;
    object.fill_rule = FILL_NONZERO;
    object.transform = ThenApply(header.transform, state->to_page);
    object.pen.width = LocalWidth(object.pen.width, object.transform);
    object.corner = low;
    object.width = high.x - low.x;
    object.height = high.y - low.y;
    object.corner_rx = fmin(rx, object.width / 2);
    object.corner_ry = fmin(ry, object.height / 2);
    state->out->objects.push_back(object);
}

void ReadWpg2Arc(Wpg2State* state, ByteCursor c) {
    Wpg2ObjectHeader header;
    if (!ReadWpg2ObjectHeader(&c, &header)) return;
    const DrawPoint center = ReadPoint(state, &c);
    const double rx = fabs(Wpg2Coordinate(&c, state->double_precision));
    const double ry = fabs(Wpg2Coordinate(&c, state->double_precision));
    const DrawPoint start = ReadPoint(state, &c), end = ReadPoint(state, &c);
    if (!c.ok || rx == 0 || ry == 0 || !Wpg2Room(state, 1, 16)) return;
    const bool whole = start.x == end.x && start.y == end.y;
    if (whole && !state->in_compound) {
        DrawObject object = Wpg2PathObject(*state, header.flags);
        object.kind = OBJECT_ELLIPSE;
        object.fill_rule = FILL_NONZERO;
        object.transform = ThenApply(header.transform, state->to_page);
        object.pen.width = LocalWidth(object.pen.width, object.transform);
        object.center = center;
        object.radius_x = rx;
        object.radius_y = ry;
        state->out->objects.push_back(object);
        return;
    }
    // An open arc becomes cubics in page space, so that no writer has to know which way the
    // file's angles turn once y is flipped.
    double from = 0, sweep = 360;
    if (!whole) {
        from = atan2(start.y / ry, start.x / rx) / kRadiansPerDegree;
        sweep = atan2(end.y / ry, end.x / rx) / kRadiansPerDegree - from;
        if (sweep <= 0) sweep += 360;
    }
    PathOut path = OutlineTarget(state, header.transform);
    const size_t first_verb = path.verbs->size(), first_point = path.points->size();
    AddEllipseArc(&path, center, rx, ry, from, sweep, true);
    if (whole || (header.flags & WPG2_OBJECT_CLOSED)) Add(&path, VERB_CLOSE);
    FinishOutline(state, header.flags, first_verb, first_point);
}
