// The records of a WPG 1 drawing as the drawing reader reads them: their types, and the fields
// of each as offset tables. Integers are little-endian; coordinates are signed 16-bit, in 1200ths
// of an inch, y up from the page's bottom. A record is a type byte, a 1, 3 or 5 byte length and
// its payload, from offset 16 to the end record.
#ifndef WPG_DRAWING_WPG1_LAYOUT_H
#define WPG_DRAWING_WPG1_LAYOUT_H

#include <stdint.h>

enum {
    WPG1_UNITS_PER_INCH = 1200,
    WPG1_FIRST_RECORD = 16,
};

// Record types. Up to 1B by their published names; above it, what the files' bytes were found
// to mean (the WPG 1.x extensions).
enum Wpg1RecordType : uint8_t {
    WPG1_FILL_ATTRIBUTES = 0x01,
    WPG1_LINE_ATTRIBUTES = 0x02,
    WPG1_MARKER_ATTRIBUTES = 0x03,
    WPG1_POLYMARKER = 0x04,
    WPG1_LINE = 0x05,
    WPG1_POLYLINE = 0x06,
    WPG1_RECTANGLE = 0x07,
    WPG1_POLYGON = 0x08,
    WPG1_ELLIPSE = 0x09,
    WPG1_BITMAP_1 = 0x0B,
    WPG1_TEXT_1 = 0x0C,
    WPG1_TEXT_ATTRIBUTES = 0x0D,
    WPG1_COLOR_MAP = 0x0E,
    WPG1_START = 0x0F,
    WPG1_END = 0x10,
    WPG1_POSTSCRIPT_1 = 0x11,
    WPG1_OUTPUT_ATTRIBUTES = 0x12,
    WPG1_CURVED_POLYLINE = 0x13,
    WPG1_BITMAP_2 = 0x14,
    WPG1_START_FIGURE = 0x15,
    WPG1_START_CHART = 0x16,
    WPG1_PLANPERFECT_DATA = 0x17,
    WPG1_TEXT_2 = 0x18,
    WPG1_DOCUMENT_SETTINGS = 0x19,   // "start WPG type 2" by name; here paper size, resolutions, fonts, a palette
    WPG1_TEXT_3 = 0x1A,
    WPG1_POSTSCRIPT_2 = 0x1B,
    WPG1_CURVED_POLYGON = 0x1F,      // closed, filled cubic Béziers: count, count points
    WPG1_EXT_ATTRIBUTES = 0x24,      // true-color pen and brush, gradients (wpg1_attributes.h)
    WPG1_OBJECT_ID = 0x28,           // u16 id of the object that follows
    WPG1_OBJECT_TRANSFORM = 0x2E,    // the next object's matrix (wpg1_transform.h)
    WPG1_OBJECT_ORIGINAL = 0x2F,     // the next object untransformed, as records of its own
    WPG1_ORIGINAL_END = 0x30,        // ends the records inside a 2F
    WPG1_OBJECT_END = 0x31,          // ends the drawn copy that follows a 2F; empty
    WPG1_EXTENSION_VERSION = 0x33,   // 2 bytes, 01 02 in every file: the extensions' version
};

// Start (0F): version u8, flags u8, page width u16, page height u16.
enum { WPG1_START_WIDTH = 2, WPG1_START_HEIGHT = 4, WPG1_START_SIZE = 6 };

// Fill attributes (01): style u8 (0 hollow, 1 solid, more a pattern), palette index u8.
// Line attributes (02): style u8 (0 none, 1 solid, more a dash), palette index u8, width u16.
enum { WPG1_FILL_SIZE = 2, WPG1_LINE_SIZE = 4 };

// Color map (0E): first index u16, count u16, then red, green, blue per entry.
enum { WPG1_COLOR_MAP_HEAD = 4 };

// Ellipse (09):
//   0 center x  2 center y  4 radius x  6 radius y  (s16)
//   8 rotation  10 start angle  12 end angle  (u16 degrees, counterclockwise)
//   14 flags u16: bit 0 joins the arc's ends to the center, bit 1 joins them to each other
enum { WPG1_ELLIPSE_SIZE = 16, WPG1_ARC_PIE = 1, WPG1_ARC_CHORD = 2 };

// Curved polyline (13): 4 bytes 0, count u16, count points: a start point, then two controls
// and an end per cubic. Curved polygon (1F): the same without the 4 bytes, closed.
enum { WPG1_CURVED_POLYLINE_SKIP = 4 };

// Rectangle (07): x, y of the bottom-left corner, width, height (s16). Line (05): x1 y1 x2 y2.
enum { WPG1_RECTANGLE_SIZE = 8, WPG1_LINE_RECORD_SIZE = 8 };

// Start figure (15):
//   0 size u32: bytes of the figure from offset 4 of this payload on (the rest of it and the
//     records it holds)
//   4 u16 0   6 bounding box x1 y1 x2 y2 (s16)
enum { WPG1_FIGURE_SIZE_FIELD = 4, WPG1_FIGURE_SIZE = 14 };

// Bitmap type 2 (14): rotation u16, x1 y1 x2 y2 (placement), width, height, depth, x and y
// resolution (u16), then rows. Type 1 (0B): width, height, depth, resolutions, rows.
enum {
    WPG1_BITMAP_2_PLACEMENT = 2,
    WPG1_BITMAP_2_FIELDS = 10,
    WPG1_BITMAP_FIELDS_SIZE = 10,
};

// Text type 1 (0C): length u16, x s16, y s16, then that many characters. Its attributes (0D):
// character width u16, character height u16, more not read.
enum { WPG1_TEXT_1_HEAD = 6, WPG1_TEXT_ATTRIBUTES_HEIGHT = 2 };

#endif
