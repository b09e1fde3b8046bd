// Drawings in the gdk-pixbuf loader, through the drawing library's C API (wpgdraw.h): which
// bytes start a drawing, and a drawing's render into an RGBA pixbuf at the application's size.
//
// Contract:
// - ClassifyPixbufBytes walks the records a file's first bytes hold: a drawing object before
//   any bitmap is a drawing, a bitmap with none before it a raster (streamed as now), and a
//   picture that ends with no bitmap a drawing; undecided while the records run past the bytes
//   (complete: the modules', a raster).
// - RenderPixbufDrawing opens the whole file; a file the library calls raster or no WPG is
//   PIXBUF_DRAWING_RASTER, left to the modules (the library calls a refused drawing's first
//   bitmap raster too, the same rule in every host). Otherwise the page at 96 dpi is offered to
//   size_func (when given), bounded by the pixel limit, and rendered straight at that size.
// - A file whose first bitmap is of 24 bits, which the modules do not read, is gathered whole
//   and decoded by the drawing library (wpgdraw_rgb_bitmap_pixels): its pixels at their own
//   size, or scaled to the size size_func asks.
// - WPG_PIXBUF_BITMAP=1 in the environment leaves every other file to the modules: a drawing's
//   first placed bitmap, as the loader gave before it read drawings.
#ifndef WPG_HOSTS_GDK_PIXBUF_PIXBUF_DRAWING_H
#define WPG_HOSTS_GDK_PIXBUF_PIXBUF_DRAWING_H

#include <stddef.h>
#include <stdint.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

enum PixbufBytesKind { PIXBUF_BYTES_UNDECIDED, PIXBUF_BYTES_RASTER, PIXBUF_BYTES_DRAWING };

PixbufBytesKind ClassifyPixbufBytes(const uint8_t* bytes, size_t size, bool complete);

enum PixbufDrawingResult { PIXBUF_DRAWING_DONE, PIXBUF_DRAWING_RASTER, PIXBUF_DRAWING_FAILED };

typedef void (*PixbufSizeFunc)(int* width, int* height, void* user_data);

// On PIXBUF_DRAWING_DONE *pixbuf is the render (the caller's reference); on FAILED error is set.
PixbufDrawingResult RenderPixbufDrawing(const uint8_t* bytes, size_t size, PixbufSizeFunc size_func,
                                        void* user_data, GdkPixbuf** pixbuf, GError** error);

#endif
