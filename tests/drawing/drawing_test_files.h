// What the drawing tests read: small WPG 2 files built from hex records, and the shared
// samples by name.
#ifndef WPG_TESTS_DRAWING_DRAWING_TEST_FILES_H
#define WPG_TESTS_DRAWING_DRAWING_TEST_FILES_H

#include <string>
#include <vector>

#include "drawing/read_drawing.h"
#include "tests/support/hex_bytes.h"

namespace wpgtest {

// A WPG 2 file: the header, a Start record naming 1200 units an inch and a page from (0, 0) to
// (1200, 1200), then the records given as hex, then End.
Bytes Wpg2File(const std::string& records);

// The file read with the default limits; a refusal fails the test that asked.
Drawing ReadWpg2(const std::string& records, const DrawingLimits& limits = DrawingLimits());

// The WPG 2 files of the shared samples (drawings and the presentation backgrounds), as paths;
// empty when the samples are not beside the tree.
std::vector<std::string> SharedWpg2Drawings();
Bytes ReadFileBytes(const std::string& path);

// Every page-space point an object reaches (path points, ellipse extremes, rectangle corners),
// for checks that objects lie on their page.
std::vector<DrawPoint> ObjectPoints(const Drawing& d, const DrawObject& o);

}  // namespace wpgtest

#endif
