// The palette a WPG 1 drawing's color indices start from, before any color map (0E) of its own.
//
// Contract: fills all 256 entries, opaque. The table is the color map WordPerfect writes into
// the clip art's files when nothing was changed in it (the most common map on the CD), so a file
// that carries none reads as those do.
#ifndef WPG_DRAWING_WPG1_PALETTE_H
#define WPG_DRAWING_WPG1_PALETTE_H

#include "drawing/drawing_model.h"

enum { WPG1_PALETTE_ENTRIES = 256 };

void Wpg1DefaultPalette(DrawColor palette[WPG1_PALETTE_ENTRIES]);

#endif
