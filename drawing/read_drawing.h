// Reads a WPG 1 or WPG 2 file held in memory into the drawing model (drawing_model.h).
//
// Contract: no I/O, no globals; every length is checked against the bytes given. The version
// comes from the header; each version's reader fills the same model. A file is refused (false,
// with *error set to one line naming the cause) only when it is no WPG file of version 1 or 2 or
// holds nothing to draw; damage past that point is cut where it starts, with a warning in
// Drawing.warnings, and what came before it is kept. The limits bound what a file can ask for,
// so that memory and time follow the input's size.
#ifndef WPG_DRAWING_READ_DRAWING_H
#define WPG_DRAWING_READ_DRAWING_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "drawing/drawing_model.h"

struct DrawingLimits {
    // Objects of every kind, group markers included: a hundred times the largest real page, and a
    // model (some 300 bytes an object) of under 100 MB that renders within the render budget.
    uint32_t max_objects = 1u << 18;
    uint32_t max_points = 1u << 22;   // points over all paths, curves and polygons
    uint32_t max_depth = 64;          // groups and compound polygons inside one another
};

bool ReadDrawing(const uint8_t* bytes, size_t size, const DrawingLimits& limits, Drawing* out,
                 std::string* error);

// Each version's reader, for ReadDrawing and for tests; same contract.
bool ReadWpg1Drawing(const uint8_t* bytes, size_t size, const DrawingLimits& limits, Drawing* out,
                     std::string* error);
bool ReadWpg2Drawing(const uint8_t* bytes, size_t size, const DrawingLimits& limits, Drawing* out,
                     std::string* error);

#endif
