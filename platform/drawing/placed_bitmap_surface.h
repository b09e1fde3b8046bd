// A drawing's placed bitmaps for the cairo renderer: each decoded through the modules from the
// file's own bytes (placed_bitmap.h) into a cairo image surface.
#ifndef WPG_PLATFORM_DRAWING_PLACED_BITMAP_SURFACE_H
#define WPG_PLATFORM_DRAWING_PLACED_BITMAP_SURFACE_H

#include "platform/drawing/cairo_render.h"
#include "platform/drawing/drawing_svg.h"

// The renderer's source for drawing, its bitmaps from source (which outlives it).
CairoDrawSource PlacedBitmapDrawSource(const PlacedBitmapSource& source, const Drawing& drawing);

#endif
