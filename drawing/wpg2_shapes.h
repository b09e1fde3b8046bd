// WPG 2 object records to drawing objects: polylines, polycurves, rectangles, arcs and
// ellipses, each through its object header's transform to page space.
//
// Contract: each reads one record's payload; a payload too short for what it claims gives
// nothing, or the points it holds when only its point list is cut. Inside a compound polygon
// the outlines join the compound's path instead of becoming objects of their own.
#ifndef WPG_DRAWING_WPG2_SHAPES_H
#define WPG_DRAWING_WPG2_SHAPES_H

#include "drawing/byte_cursor.h"
#include "drawing/wpg2_read_state.h"

void ReadWpg2Polyline(Wpg2State* state, ByteCursor payload);
void ReadWpg2Polycurve(Wpg2State* state, ByteCursor payload);
void ReadWpg2Rectangle(Wpg2State* state, ByteCursor payload);
void ReadWpg2Arc(Wpg2State* state, ByteCursor payload);

// The path object a compound polygon or an outline becomes, painted with the current paint, its
// pen shrunk with the object's own transform (the object header's) and never grown.
DrawObject Wpg2PathObject(const Wpg2State& state, uint16_t flags, const DrawTransform& transform);

#endif
