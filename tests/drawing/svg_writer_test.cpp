// The SVG writer on hand-built drawings: each case names the model and the exact element it
// must give, so a change of bytes shows here before it shows in a render.
#include "drawing/svg_writer.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

namespace {

// A page of 2 x 1 inches at 1200 units to the inch.
Drawing Page() {
    Drawing d;
    d.version = 2;
    d.units_per_inch = 1200;
    d.page_width = 2400;
    d.page_height = 1200;
    return d;
}

// A path of the given verbs over the given points, black pen, red brush.
DrawObject AddPath(Drawing* d, std::vector<DrawVerb> verbs, std::vector<DrawPoint> points) {
    DrawObject o;
    o.kind = OBJECT_PATH;
    o.first_verb = (uint32_t)d->verbs.size();
    o.verb_count = (uint32_t)verbs.size();
    o.first_point = (uint32_t)d->points.size();
    o.point_count = (uint32_t)points.size();
    d->verbs.insert(d->verbs.end(), verbs.begin(), verbs.end());
    d->points.insert(d->points.end(), points.begin(), points.end());
    o.brush.color = DrawColor{255, 0, 0, 255};
    o.pen.width = 10;
    return o;
}

struct Written {
    bool ok = false;
    std::string svg, error;
    std::vector<std::string> warnings;
};

Written Write(const Drawing& d, const SvgOptions& options = SvgOptions()) {
    Written w;
    w.ok = WriteSvg(d, options, &w.svg, &w.warnings, &w.error);
    return w;
}

// The document's body: what lies between the <svg> start tag and </svg>.
std::string Body(const std::string& svg) {
    const size_t start = svg.find(">\n", svg.find("<svg")) + 2;
    const size_t end = svg.rfind("</svg>");
    return svg.substr(start, end - start);
}

std::string BodyOf(const Drawing& d) {
    Written w = Write(d);
    EXPECT_TRUE(w.ok) << w.error;
    return Body(w.svg);
}

TEST(SvgWriter, DocumentHasThePageInInchesAndTheViewBoxInFileUnits) {
    Drawing d = Page();
    d.page_width = 1000;  // 0.8333 inch
    Written w = Write(d);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.svg,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "version=\"1.1\" width=\"0.8333in\" height=\"1in\" viewBox=\"0 0 1000 1200\">\n"
              "</svg>\n");
}

TEST(SvgWriter, PageWithoutSizeIsRefused) {
    const double bad[] = {0, -1, NAN, INFINITY};
    for (double value : bad) {
        Drawing d = Page();
        d.page_height = value;
        Written w = Write(d);
        EXPECT_FALSE(w.ok) << value;
        EXPECT_EQ(w.error, "the drawing has no page size");
        d = Page();
        d.units_per_inch = value;
        EXPECT_FALSE(Write(d).ok) << value;
    }
}

TEST(SvgWriter, PathsTakeTheirVerbsInOrder) {
    Drawing d = Page();
    d.objects.push_back(AddPath(&d, {VERB_MOVE, VERB_LINE, VERB_CUBIC, VERB_CLOSE},
                                {{0, 0}, {10.5, 20}, {1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(BodyOf(d), "<path fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"10\" d=\"M0 0L10.5 20C1 2 3 4 5 6Z\"/>\n");

    // Without a move the first verb starts the path where it ends; verbs past the points stop it.
    d = Page();
    d.objects.push_back(AddPath(&d, {VERB_CLOSE, VERB_LINE, VERB_LINE, VERB_CUBIC}, {{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(BodyOf(d), "<path fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"10\" d=\"M1 1L2 2\"/>\n");
}

TEST(SvgWriter, NumbersAreCompactAndTheSameInEveryLocale) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0004, "0"}, {-0.0004, "0"}, {0.0005, "0.001"}, {-2.5, "-2.5"}, {1.10, "1.1"}, {123456.789, "123456.789"},
        {1e20, "1000000000000"}, {-1e20, "-1000000000000"}, {7, "7"},
    };
    for (const Case& c : cases) {
        // Moved back onto the page by its transform, so that it is written at all.
        Drawing d = Page();
        DrawObject o = AddPath(&d, {VERB_MOVE}, {{c.value, 1}});
        o.transform.e = -c.value;
        d.objects.push_back(o);
        EXPECT_NE(BodyOf(d).find(std::string("d=\"M") + c.text + " 1\""), std::string::npos) << c.value;
    }
    // What is not finite is written as 0 (a gradient's ends are not placed on the page).
    for (double bad : {(double)NAN, (double)INFINITY, -(double)INFINITY}) {
        Drawing d = Page();
        DrawObject o = AddPath(&d, {VERB_MOVE}, {{1, 1}});
        o.brush.kind = BRUSH_LINEAR_GRADIENT;
        o.brush.x1 = bad;
        o.brush.first_stop = 0;
        o.brush.stop_count = 2;
        d.stops = {DrawGradientStop{0, DrawColor{}}, DrawGradientStop{1, DrawColor{255, 255, 255, 255}}};
        d.objects.push_back(o);
        EXPECT_NE(BodyOf(d).find("<linearGradient id=\"g0\" x1=\"0\""), std::string::npos) << bad;
    }
    // Transforms keep six places: a small scale is not lost.
    Drawing d = Page();
    DrawObject o = AddPath(&d, {VERB_MOVE}, {{1, 1}});
    o.transform = DrawTransform{0.000125, 0, -0.5, 1.25, 100.25, -3};
    d.objects.push_back(o);
    EXPECT_NE(BodyOf(d).find("<path transform=\"matrix(0.000125 0 -0.5 1.25 100.25 -3)\""), std::string::npos);
}

TEST(SvgWriter, PensAndBrushes) {
    Drawing d = Page();
    d.dashes = {30, 10, -5, NAN};
    DrawObject o = AddPath(&d, {VERB_MOVE, VERB_LINE}, {{0, 0}, {1, 1}});
    o.pen.color = DrawColor{1, 2, 3, 128};
    o.pen.join = JOIN_ROUND;
    o.pen.cap = CAP_SQUARE;
    o.pen.first_dash = 0;
    o.pen.dash_count = 4;
    o.brush.color = DrawColor{0x12, 0xab, 0xef, 51};
    o.fill_rule = FILL_EVEN_ODD;
    d.objects.push_back(o);
    // Each object its own points, as readers give them.
    auto again = [&](DrawObject o2) {
        const DrawObject fresh = AddPath(&d, {VERB_MOVE, VERB_LINE}, {{0, 0}, {1, 1}});
        o2.first_verb = fresh.first_verb;
        o2.first_point = fresh.first_point;
        return o2;
    };
    o.pen.visible = false;
    o.brush.kind = BRUSH_NONE;
    d.objects.push_back(again(o));
    o.pen.visible = true;
    o.pen.width = 0;  // the thinnest line the output has
    o.pen.dash_count = 0;
    o.pen.join = JOIN_BEVEL;
    o.pen.cap = CAP_ROUND;
    d.objects.push_back(again(o));
    // A dash list that sums to nothing is a solid line.
    o.pen.first_dash = 2;
    o.pen.dash_count = 2;
    o.transform = DrawTransform{2, 0, 0, 2, 0, 0};  // a hairline is thin on the page, not in the object
    o.pen.join = JOIN_MITER;
    o.pen.cap = CAP_BUTT;
    d.objects.push_back(again(o));
    EXPECT_EQ(BodyOf(d),
              "<path fill=\"#12abef\" fill-opacity=\"0.2\" fill-rule=\"evenodd\" stroke=\"#010203\" stroke-opacity=\"0.502\" "
              "stroke-width=\"10\" stroke-linejoin=\"round\" stroke-linecap=\"square\" stroke-dasharray=\"30 10 0 0\" d=\"M0 0L1 1\"/>\n"
              "<path fill=\"none\" stroke=\"none\" d=\"M0 0L1 1\"/>\n"
              "<path fill=\"none\" stroke=\"#010203\" stroke-opacity=\"0.502\" stroke-width=\"12.5\" "
              "stroke-linejoin=\"bevel\" stroke-linecap=\"round\" d=\"M0 0L1 1\"/>\n"
              "<path transform=\"matrix(2 0 0 2 0 0)\" fill=\"none\" stroke=\"#010203\" stroke-opacity=\"0.502\" stroke-width=\"6.25\" d=\"M0 0L1 1\"/>\n");
}

TEST(SvgWriter, GradientsAreDefinedBeforeTheirObject) {
    Drawing d = Page();
    d.stops = {{0, {255, 0, 0, 255}}, {0.5, {0, 255, 0, 128}}, {1.5, {0, 0, 255, 255}}, {-1, {9, 9, 9, 255}}};
    DrawObject o = AddPath(&d, {VERB_MOVE}, {{0, 0}});
    o.pen.visible = false;
    o.brush.kind = BRUSH_LINEAR_GRADIENT;
    o.brush.x1 = 0, o.brush.y1 = 0.25, o.brush.x2 = 1, o.brush.y2 = 0.75;
    o.brush.first_stop = 0;
    o.brush.stop_count = 3;
    d.objects.push_back(o);
    auto again = [&](DrawObject o2) {
        o2.first_point = AddPath(&d, {}, {{0, 0}}).first_point;
        o2.first_verb = (uint32_t)d.verbs.size();
        d.verbs.push_back(VERB_MOVE);
        return o2;
    };
    o.brush.kind = BRUSH_RADIAL_GRADIENT;
    o.brush.x1 = 0.5, o.brush.y1 = 0.5, o.brush.r = 0.7071;
    o.brush.first_stop = 2;
    o.brush.stop_count = 2;
    d.objects.push_back(again(o));
    // One stop paints its color; none paints the brush's.
    o.brush.stop_count = 1;
    d.objects.push_back(again(o));
    o.brush.stop_count = 0;
    d.objects.push_back(again(o));
    EXPECT_EQ(BodyOf(d),
              "<defs><linearGradient id=\"g0\" x1=\"0\" y1=\"0.25\" x2=\"1\" y2=\"0.75\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
              "<stop offset=\"0.5\" stop-color=\"#00ff00\" stop-opacity=\"0.502\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
              "</linearGradient></defs><path fill=\"url(#g0)\" stroke=\"none\" d=\"M0 0\"/>\n"
              "<defs><radialGradient id=\"g1\" cx=\"0.5\" cy=\"0.5\" r=\"0.7071\"><stop offset=\"1\" stop-color=\"#0000ff\"/>"
              "<stop offset=\"0\" stop-color=\"#090909\"/></radialGradient></defs><path fill=\"url(#g1)\" stroke=\"none\" d=\"M0 0\"/>\n"
              "<path fill=\"#0000ff\" stroke=\"none\" d=\"M0 0\"/>\n"
              "<path fill=\"#ff0000\" stroke=\"none\" d=\"M0 0\"/>\n");
}

TEST(SvgWriter, PatternsAreHatchesClippedToTheShape) {
    // Cells of a twelfth of an inch (100 units): lines across every cell's middle, diagonals
    // through its corners, dots as rows dashed a quarter cell on, every line inside the shape's
    // box; the back color under them, the shape as their clip and then its own outline.
    struct Case {
        uint32_t pattern;
        const char* lines;  // the hatch's path data and stroke
    } cases[] = {
        {12, "M0 50L300 50M0 150L300 150M50 0L50 200M150 0L150 200M250 0L250 200\" fill=\"none\" stroke=\"#000000\" "
             "stroke-width=\"12.5\""},  // the cross
        {2, "M0 100L100 0M0 200L200 0M100 200L300 0M200 200L300 100\" fill=\"none\" stroke=\"#000000\" "
            "stroke-width=\"12.5\""},  // rising diagonals, cut at the box
        {3, "M0 100L100 200M0 0L200 200M100 0L300 200M200 0L300 100\" fill=\"none\" stroke=\"#000000\" "
            "stroke-width=\"12.5\""},  // falling diagonals
        {6, "M37.5 50L300 50M37.5 150L300 150\" fill=\"none\" stroke=\"#000000\" stroke-width=\"12.5\" "
            "stroke-dasharray=\"25 75\""},  // sparse dots
        {7, "M12.5 25L300 25M12.5 125L300 125M62.5 75L300 75M62.5 175L300 175\" fill=\"none\" stroke=\"#000000\" "
            "stroke-width=\"12.5\" stroke-dasharray=\"25 75\""},  // dense dots
    };
    for (const Case& c : cases) {
        Drawing d = Page();
        DrawObject o;
        o.kind = OBJECT_RECTANGLE;
        o.width = 300;
        o.height = 200;
        o.pen.width = 10;
        o.brush.kind = BRUSH_PATTERN;
        o.brush.pattern = c.pattern;
        o.brush.color = DrawColor{0, 0, 0, 255};
        o.brush.back_color = DrawColor{255, 255, 255, 255};
        d.objects.push_back(o);
        EXPECT_EQ(BodyOf(d), std::string("<defs><clipPath id=\"p0\"><rect x=\"0\" y=\"0\" width=\"300\" height=\"200\"/>"
                                         "</clipPath></defs><g clip-path=\"url(#p0)\"><rect x=\"0\" y=\"0\" width=\"300\" "
                                         "height=\"200\" fill=\"#ffffff\"/><path d=\"") +
                                 c.lines + "/></g>\n<rect fill=\"none\" stroke=\"#000000\" stroke-width=\"10\" x=\"0\" "
                                           "y=\"0\" width=\"300\" height=\"200\"/>\n")
            << c.pattern;
    }
    // A turned ellipse and an even-odd path take their turn and rule into the clip; a shape of
    // 30 inches (360 cells) gets cells twice as big, at most 256 lines across; one with no
    // area, no hatch.
    Drawing d = Page();
    DrawObject ellipse;
    ellipse.kind = OBJECT_ELLIPSE;
    ellipse.center = DrawPoint{100, 100};
    ellipse.radius_x = 50;
    ellipse.radius_y = 20;
    ellipse.rotation = 90;
    ellipse.brush.kind = BRUSH_PATTERN;
    d.objects.push_back(ellipse);
    DrawObject path = AddPath(&d, {VERB_MOVE, VERB_LINE, VERB_LINE}, {{0, 0}, {36000, 0}, {0, 100}});
    path.brush.kind = BRUSH_PATTERN;
    path.brush.pattern = 1;  // down
    path.fill_rule = FILL_EVEN_ODD;
    d.objects.push_back(path);
    DrawObject flat = AddPath(&d, {VERB_MOVE, VERB_LINE}, {{0, 0}, {100, 0}});
    flat.brush.kind = BRUSH_PATTERN;
    d.objects.push_back(flat);
    const std::string body = BodyOf(d);
    EXPECT_NE(body.find("<clipPath id=\"p0\"><ellipse transform=\"rotate(-90 100 100)\" cx=\"100\" cy=\"100\" rx=\"50\" "
                        "ry=\"20\"/></clipPath>"), std::string::npos) << body.substr(0, 400);
    EXPECT_NE(body.find("<clipPath id=\"p1\"><path clip-rule=\"evenodd\" d=\"M0 0L36000 0L0 100\"/>"), std::string::npos);
    const size_t hatch = body.find("<g clip-path=\"url(#p1)\">");
    ASSERT_NE(hatch, std::string::npos);
    const std::string lines = body.substr(hatch, body.find("</g>", hatch) - hatch);
    size_t count = 0;
    for (size_t at = lines.find('M'); at != std::string::npos; at = lines.find('M', at + 1)) ++count;
    EXPECT_EQ(count, 180u);  // x = 100, 300 ... 35900: cells of 200
    EXPECT_NE(lines.find("M100 0L100 100M300 0L300 100"), std::string::npos);
    EXPECT_EQ(body.find("url(#p2)"), std::string::npos);
    EXPECT_NE(body.find("<path fill=\"none\" stroke=\"#000000\" stroke-width=\"10\" d=\"M0 0L100 0\"/>"), std::string::npos);
}

TEST(SvgWriter, EllipsesArcsAndRectangles) {
    Drawing d = Page();
    DrawObject o;
    o.pen.width = 2;
    o.brush.color = DrawColor{0, 0, 255, 255};
    o.kind = OBJECT_ELLIPSE;
    o.center = DrawPoint{100, 200};
    o.radius_x = 50;
    o.radius_y = -30;
    o.rotation = 30;  // counterclockwise on the page
    d.objects.push_back(o);
    o.kind = OBJECT_ARC;
    o.rotation = 0;
    o.radius_y = 30;
    o.start_angle = 0;
    o.end_angle = 90;  // from the right to the top: counterclockwise on a y-down page
    o.arc_close = ARC_PIE;
    d.objects.push_back(o);
    o.start_angle = 90;
    o.end_angle = 0;  // three quarters, the long way round
    o.arc_close = ARC_CHORD;
    d.objects.push_back(o);
    o.start_angle = 0;
    o.end_angle = 360;  // a whole turn: two halves
    o.arc_close = ARC_OPEN;  // a line: no fill
    d.objects.push_back(o);
    o.kind = OBJECT_RECTANGLE;
    o.corner = DrawPoint{10, 20};
    o.width = -5;
    o.height = 8;
    o.corner_rx = 1;
    o.corner_ry = 2;
    d.objects.push_back(o);
    EXPECT_EQ(BodyOf(d),
              "<ellipse transform=\"rotate(-30 100 200)\" fill=\"#0000ff\" stroke=\"#000000\" stroke-width=\"2\" cx=\"100\" cy=\"200\" rx=\"50\" ry=\"30\"/>\n"
              "<path fill=\"#0000ff\" stroke=\"#000000\" stroke-width=\"2\" d=\"M150 200A50 30 0 0 0 100 170L100 200Z\"/>\n"
              "<path fill=\"#0000ff\" stroke=\"#000000\" stroke-width=\"2\" d=\"M100 170A50 30 0 1 0 150 200Z\"/>\n"
              "<path fill=\"none\" stroke=\"#000000\" stroke-width=\"2\" d=\"M150 200A50 30 0 0 0 50 200A50 30 0 0 0 150 200\"/>\n"
              "<rect fill=\"#0000ff\" stroke=\"#000000\" stroke-width=\"2\" x=\"5\" y=\"20\" width=\"5\" height=\"8\" rx=\"1\" ry=\"2\"/>\n");
}

TEST(SvgWriter, TextIsEscapedWithAGenericFallbackFont) {
    struct Case {
        std::string utf8, font;
        const char* element;
    } cases[] = {
        {"STOP", "Helvetica", "font-family=\"'Helvetica', sans-serif\" fill=\"#00ff00\" xml:space=\"preserve\">STOP</text>"},
        {"a<b & \"c\" 'd'>", "Times New Roman", "font-family=\"'Times New Roman', serif\" fill=\"#00ff00\" xml:space=\"preserve\">"
                                                "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;</text>"},
        // Bad UTF-8 (a lone continuation, a cut sequence, an overlong slash, a surrogate, U+FFFF)
        // and controls XML cannot hold; a font name's quotes would end the CSS name.
        {"\x80 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xEF\xBF\xBF \x01\x1F\t\xC3\xA9", "Cour'ier;",
         "font-family=\"'Courier', monospace\" fill=\"#00ff00\" xml:space=\"preserve\">"
         "\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD   \t\xC3\xA9</text>"},
        {"x", "", "font-family=\"sans-serif\" fill=\"#00ff00\" xml:space=\"preserve\">x</text>"},
    };
    for (const Case& c : cases) {
        Drawing d = Page();
        d.texts.push_back(DrawText{c.utf8, c.font});
        DrawObject o;
        o.kind = OBJECT_TEXT;
        o.anchor = DrawPoint{10, 20};
        o.font_size = 144;
        o.text_color = DrawColor{0, 255, 0, 255};
        d.objects.push_back(o);
        EXPECT_EQ(BodyOf(d), std::string("<text x=\"10\" y=\"20\" font-size=\"144\" ") + c.element + "\n") << c.utf8;
    }
    // Bold, italic, centered, rotated, and no size: twelve points.
    Drawing d = Page();
    d.texts.push_back(DrawText{"Hi", "Arial", true, true});
    d.texts.push_back(d.texts[0]);
    DrawObject o;
    o.kind = OBJECT_TEXT;
    o.anchor = DrawPoint{10, 20};
    o.text_anchor = TEXT_MIDDLE;
    o.text_angle = 90;
    o.transform.e = 5;
    d.objects.push_back(o);
    o.text = 1;
    o.text_anchor = TEXT_END;
    o.text_angle = 0;
    o.transform.e = 0;
    d.objects.push_back(o);
    EXPECT_EQ(BodyOf(d),
              "<text transform=\"matrix(1 0 0 1 5 0) rotate(-90 10 20)\" x=\"10\" y=\"20\" font-size=\"200\" font-family=\"'Arial', "
              "sans-serif\" font-weight=\"bold\" font-style=\"italic\" text-anchor=\"middle\" fill=\"#000000\" "
              "xml:space=\"preserve\">Hi</text>\n"
              "<text x=\"10\" y=\"20\" font-size=\"200\" font-family=\"'Arial', sans-serif\" font-weight=\"bold\" font-style=\"italic\" "
              "text-anchor=\"end\" fill=\"#000000\" xml:space=\"preserve\">Hi</text>\n");
}

TEST(SvgWriter, GroupsNestAndStayBalanced) {
    Drawing d = Page();
    DrawObject begin;
    begin.kind = OBJECT_GROUP_BEGIN;
    begin.transform = DrawTransform{-1, 0, 0, 1, 2400, 0};  // mirrored
    DrawObject end;
    end.kind = OBJECT_GROUP_END;
    d.objects = {end, begin, begin, end};  // a stray end, then a begin never ended
    d.objects[2].transform = DrawTransform();
    EXPECT_EQ(BodyOf(d), "<g transform=\"matrix(-1 0 0 1 2400 0)\">\n<g>\n</g>\n</g>\n");
}

// Objects reaching more than 16 pages past the edge, each way its own (2400 units wide: 38400
// units across; 1200 high: 19200 up and down), are left out with one warning; those within
// reach stay, however far their group moves them.
TEST(SvgWriter, ObjectsFarPastThePageAreLeftOut) {
    struct Case {
        const char* what;
        DrawTransform group;
        std::vector<DrawPoint> points;
        double pen_width;
        bool kept;
    } cases[] = {
        {"on the page", {}, {{0, 0}, {2400, 1200}}, 10, true},
        {"15 pages right", {}, {{0, 0}, {2400 + 36000, 0}}, 10, true},
        {"17 pages right", {}, {{0, 0}, {2400 + 40800, 0}}, 10, false},
        {"17 pages up", {}, {{0, -40800}, {0, 0}}, 10, false},
        {"15 page heights down", {}, {{0, 0}, {0, 1200 + 18000}}, 10, true},
        {"17 page heights down, within 16 widths", {}, {{0, 0}, {0, 1200 + 20400}}, 10, false},
        {"a curve's control point at 10^11", {}, {{0, 0}, {1e11, -4e11}}, 10, false},
        {"a stroke 17 pages wide, narrowed to an eighth", {}, {{100, 100}, {200, 200}}, 40800, true},
        {"a group scaling 10^6", {1e6, 0, 0, 1e6, 0, 0}, {{0, 0}, {0.002, 0.001}}, 0, true},
        {"a group scaling 10^6, far", {1e6, 0, 0, 1e6, 0, 0}, {{0, 0}, {1, 0.05}}, 0, false},
        {"a group moving it in", {1, 0, 0, 1, -1e6, 0}, {{1e6, 0}, {1e6 + 10, 10}}, 10, true},
        {"not finite", {}, {{0, 0}, {NAN, 0}}, 10, false},
    };
    for (const Case& c : cases) {
        Drawing d = Page();
        DrawObject begin;
        begin.kind = OBJECT_GROUP_BEGIN;
        begin.transform = c.group;
        DrawObject end;
        end.kind = OBJECT_GROUP_END;
        d.objects = {begin, AddPath(&d, {VERB_MOVE, VERB_LINE}, c.points), end};
        d.objects[1].pen.width = c.pen_width;
        Written w = Write(d);
        ASSERT_TRUE(w.ok) << c.what;
        EXPECT_EQ(w.svg.find("<path") != std::string::npos, c.kept) << c.what;
        EXPECT_EQ(w.warnings, c.kept ? std::vector<std::string>()
                                     : std::vector<std::string>{"1 objects left out: they reach more than 16 pages past the page's edge"})
            << c.what;
    }
    // Every kind of object is measured: an ellipse, a rectangle and a text of 10^7 units.
    Drawing d = Page();
    DrawObject ellipse;
    ellipse.kind = OBJECT_ELLIPSE;
    ellipse.radius_x = ellipse.radius_y = 1e7;
    DrawObject rectangle;
    rectangle.kind = OBJECT_RECTANGLE;
    rectangle.width = 1e7;
    rectangle.height = 10;
    DrawObject text;
    text.kind = OBJECT_TEXT;
    text.font_size = 1e7;
    d.texts.push_back(DrawText{"x", "", false, false});
    d.objects = {ellipse, rectangle, text};
    Written w = Write(d);
    EXPECT_EQ(Body(w.svg), "");
    EXPECT_EQ(w.warnings, std::vector<std::string>{"3 objects left out: they reach more than 16 pages past the page's edge"});
}

// Letters larger than the page's shorter side (1200 units here) are left out: at the largest
// render FreeType would be asked for a font past its limit, which librsvg answers by aborting.
TEST(SvgWriter, TextsWithLettersLargerThanThePageAreLeftOut) {
    struct Case {
        const char* what;
        double font_size;
        DrawTransform transform;
        bool kept;
    } cases[] = {
        {"the page's height", 1200, {}, true},
        {"over the page's height", 1201, {}, false},
        {"a mirrored 600 doubled", 600, {2, 0, 0, -2, 0, 1200}, true},
        {"stretched 10 across", 200, {10, 0, 0, 0.1, 0, 600}, false},
        {"turned and stretched", 500, {0, 3, -3, 0, 600, 600}, false},
        {"no size: twelve points", 0, {}, true},
    };
    for (const Case& c : cases) {
        Drawing d = Page();
        DrawObject text;
        text.kind = OBJECT_TEXT;
        text.font_size = c.font_size;
        text.transform = c.transform;
        text.anchor = DrawPoint{10, 600};
        d.texts.push_back(DrawText{"x", "", false, false});
        d.objects = {text};
        Written w = Write(d);
        EXPECT_EQ(w.svg.find("<text") != std::string::npos, c.kept) << c.what;
        EXPECT_EQ(w.warnings, c.kept ? std::vector<std::string>()
                                     : std::vector<std::string>{"1 texts left out: their letters are larger than the page"})
            << c.what;
    }
}

// A pen is at most an eighth of the page's shorter side (1200 / 8 = 150 units here) once
// placed: wider ones cost a renderer the stroke's whole area for each segment.
TEST(SvgWriter, PensWiderThanAnEighthOfThePageAreNarrowed) {
    struct Case {
        double width, group_scale;
        const char* written;
    } cases[] = {{100, 1, "100"}, {150, 1, "150"}, {1000, 1, "150"}, {1000, 2, "75"}, {1e9, 0.5, "300"}};
    for (const Case& c : cases) {
        Drawing d = Page();
        DrawObject begin;
        begin.kind = OBJECT_GROUP_BEGIN;
        begin.transform = DrawTransform{c.group_scale, 0, 0, c.group_scale, 0, 0};
        DrawObject end;
        end.kind = OBJECT_GROUP_END;
        d.objects = {begin, AddPath(&d, {VERB_MOVE, VERB_LINE}, {{10, 10}, {20, 20}}), end};
        d.objects[1].pen.width = c.width;
        d.objects[1].brush.kind = BRUSH_NONE;
        EXPECT_NE(BodyOf(d).find(std::string("stroke-width=\"") + c.written + "\""), std::string::npos) << c.width;
    }
}

struct BitmapCalls {
    std::vector<uint32_t> asked;
    bool fail = false;
};

bool FakePng(void* context, const Drawing&, uint32_t index, std::string* png, std::string* why) {
    BitmapCalls* calls = (BitmapCalls*)context;
    calls->asked.push_back(index);
    if (calls->fail) {
        *why = "no module reads it";
        return false;
    }
    *png = index == 0 ? std::string("\x89PNG", 4) : std::string("abcde");
    return true;
}

TEST(SvgWriter, BitmapsAreEmbeddedFromTheHostsPng) {
    Drawing d = Page();
    d.bitmaps.resize(2);
    d.bitmaps[1].ordinal = 1;
    DrawObject o;
    o.kind = OBJECT_BITMAP;
    o.corner = DrawPoint{100, 50};
    o.width = 1200;
    o.height = -600;
    d.objects.push_back(o);
    o.bitmap = 1;
    o.height = 600;
    d.objects.push_back(o);
    BitmapCalls calls;
    SvgOptions options;
    options.bitmap_png = FakePng;
    options.context = &calls;
    Written w = Write(d, options);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(Body(w.svg),
              "<image x=\"100\" y=\"-550\" width=\"1200\" height=\"600\" preserveAspectRatio=\"none\" "
              "xlink:href=\"data:image/png;base64,iVBORw==\"/>\n"
              "<image x=\"100\" y=\"50\" width=\"1200\" height=\"600\" preserveAspectRatio=\"none\" "
              "xlink:href=\"data:image/png;base64,YWJjZGU=\"/>\n");
    EXPECT_EQ(calls.asked, (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(w.warnings.empty());

    calls.fail = true;
    w = Write(d, options);
    EXPECT_EQ(Body(w.svg), "");
    EXPECT_EQ(w.warnings, (std::vector<std::string>{"bitmap 1 (object 0) left out: no module reads it",
                                                   "bitmap 2 (object 1) left out: no module reads it"}));
    w = Write(d);
    EXPECT_EQ(w.warnings[0], "bitmap 1 (object 0) left out: no decoder for placed bitmaps");
}

TEST(SvgWriter, ObjectsReferringPastTheArraysAreLeftOut) {
    Drawing d = Page();
    DrawObject o = AddPath(&d, {VERB_MOVE}, {{0, 0}});
    o.point_count = 2;
    d.objects.push_back(o);
    o = DrawObject();
    o.kind = OBJECT_TEXT;
    o.text = 0;
    d.objects.push_back(o);
    o.kind = OBJECT_PATH;
    o.pen.first_dash = 0xFFFFFFFF;
    o.pen.dash_count = 2;  // first + count wraps around
    d.objects.push_back(o);
    Written w = Write(d);
    EXPECT_EQ(Body(w.svg), "");
    EXPECT_EQ(w.warnings.size(), 3u);
    EXPECT_EQ(w.warnings[1], "object 1 left out: it refers past the drawing's arrays");
}

TEST(SvgWriter, OutputStaysWithinItsBoundWhenObjectsShareTheirPoints) {
    // Ten thousand paths over the same thousand points would write ten million points.
    Drawing d = Page();
    std::vector<DrawVerb> verbs(1000, VERB_LINE);
    std::vector<DrawPoint> points(1000, DrawPoint{-123456.789, -123456.789});
    DrawObject o = AddPath(&d, verbs, points);
    o.pen.color = DrawColor{1, 2, 3, 4};
    o.transform = DrawTransform{-0.123456, 0.123456, -0.123456, 0.123456, -12345.678, 12345.678};
    d.objects.assign(10000, o);
    Written w = Write(d);
    ASSERT_TRUE(w.ok);
    EXPECT_LE(w.svg.size(), SvgSizeBound(d));
    ASSERT_FALSE(w.warnings.empty());
    EXPECT_EQ(w.warnings.back(), "9995 objects left out: the SVG reached its size bound");
    // The same bytes on every run.
    EXPECT_EQ(Write(d).svg, w.svg);
}

TEST(SvgWriter, EveryKindOfObjectWritesWithinItsBound) {
    // The largest element of each kind, every attribute present, against the bound for one item
    // (a text's bytes are items of their own).
    Drawing d = Page();
    // More stops and dashes than are written, all shared.
    d.stops.assign(100, DrawGradientStop{0.123456, {1, 2, 3, 4}});
    d.dashes.assign(100, 123456.789);
    d.texts.push_back(DrawText{"&", "&&", true, true});
    const DrawTransform skew{-0.123456, 0.123456, -0.123456, 0.123456, -123456.789, -123456.789};
    for (int kind = OBJECT_PATH; kind <= OBJECT_RECTANGLE + 1; ++kind) {
        for (int brush = BRUSH_NONE; brush <= BRUSH_PATTERN + 7; ++brush) {
            DrawObject o;
            o.kind = kind == OBJECT_RECTANGLE + 1 ? OBJECT_TEXT : (DrawObjectKind)kind;
            o.transform = skew;
            o.pen.color = o.brush.color = o.brush.back_color = o.text_color = DrawColor{1, 2, 3, 4};
            o.pen.width = -123456.789;
            o.pen.dash_count = 100;
            o.pen.join = JOIN_BEVEL;
            o.pen.cap = CAP_SQUARE;
            o.brush.kind = (DrawBrushKind)(brush < BRUSH_PATTERN ? brush : BRUSH_PATTERN);
            o.brush.pattern = brush < BRUSH_PATTERN ? 0 : brush - BRUSH_PATTERN;  // each hatch
            o.brush.x1 = o.brush.y1 = o.brush.x2 = o.brush.y2 = o.brush.r = -0.123456;
            o.brush.stop_count = 100;
            o.fill_rule = FILL_EVEN_ODD;
            o.center = o.corner = o.anchor = DrawPoint{-123456.789, -123456.789};
            o.radius_x = o.radius_y = o.width = o.height = o.corner_rx = o.corner_ry = -123456.789;
            o.rotation = o.text_angle = -123.4567;
            o.start_angle = -123.4567;
            o.end_angle = 123.4567;
            o.arc_close = ARC_PIE;
            o.font_size = 123456.789;
            o.text_anchor = TEXT_MIDDLE;
            Drawing one = d;
            one.objects.push_back(o);
            Written w = Write(one);
            ASSERT_TRUE(w.ok);
            EXPECT_LE(w.svg.size(), SvgSizeBound(one)) << kind << " " << brush;
            EXPECT_LE(Body(w.svg).size(), kSvgBytesPerItem) << kind << " " << brush << ": " << Body(w.svg);
        }
    }
}

}  // namespace
