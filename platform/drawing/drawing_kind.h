// Which WPG files are drawings, for every host: a WPG file the drawing reader reads whose
// picture holds a drawing object (anything but placed bitmaps and groups). A file whose picture
// is bitmaps and nothing else stays on the raster path through the modules.
#ifndef WPG_PLATFORM_DRAWING_DRAWING_KIND_H
#define WPG_PLATFORM_DRAWING_DRAWING_KIND_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "drawing/drawing_model.h"

// Only a WPG graphics header (product 1, file type 16h) of version 1 or 2 can start a drawing,
// as the reader takes it: every other file is left unread, to the modules.
bool LooksLikeWpg(const uint8_t* bytes, size_t size);

// A file the reader read that holds neither a drawing object nor a bitmap: refused by every
// host alike, in one line naming the record types it holds ("the file holds nothing drawable:
// its 4 records are of types 0x01, 0x0F (2), 0x02").
bool HoldsNothingDrawable(const Drawing& drawing);
std::string NothingDrawable(const uint8_t* bytes, size_t size);

// Whether a read drawing counts as a drawing: any object other than bitmaps and group markers.
bool HoldsDrawingObjects(const Drawing& drawing);

// A picture of bitmaps alone, made its own page: the page becomes the box its bitmaps cover, and
// every object moves with it, so that an SVG of it shows the bitmaps and nothing around them.
// A picture with no bitmap keeps its page.
void FitPageToBitmaps(Drawing* drawing);

// A page of the file's first bitmap alone, for a raster file the reader cannot read but a
// module can (its size and resolution as the module gives them, 96 dpi when it gives none): the
// same SVG that a picture of bitmaps alone gets. False when the records reach no bitmap.
bool BitmapAlonePage(const uint8_t* bytes, size_t size, int32_t width, int32_t height, int32_t x_dpi, int32_t y_dpi,
                     Drawing* page);

// The objects that draw (group markers left out).
size_t DrawnObjectCount(const Drawing& drawing);

#endif
