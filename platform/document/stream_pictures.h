// WPG files stored whole inside other bytes (a presentation's main stream, an OLE stream in
// place of a WPG file): each WordPerfect header of the graphics file type starts one, as long
// as its header's file size says, or to its end record when that size is 0. No I/O.
#ifndef WPG_PLATFORM_DOCUMENT_STREAM_PICTURES_H
#define WPG_PLATFORM_DOCUMENT_STREAM_PICTURES_H

#include <stddef.h>
#include <stdint.h>

#include "platform/document/picture_span.h"

// Appends every picture of the bytes to found, in the order the bytes hold them.
void FindStreamPictures(const uint8_t* bytes, size_t size, FoundPictures* found);

#endif
