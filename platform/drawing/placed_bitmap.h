// A drawing's placed bitmap as PNG or as pixels, decoded by the modules as a file of its own: a
// WPG file built in memory from the drawing's header, the records a bitmap needs that come
// before it (start, color maps, the version 2 bitmap object that places it) and its data
// record, served by the kernel's memory files, loaded through the module list and written by
// our PNG writer.
#ifndef WPG_PLATFORM_DRAWING_PLACED_BITMAP_H
#define WPG_PLATFORM_DRAWING_PLACED_BITMAP_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "drawing/drawing_model.h"
#include "platform/drawing/rgb_bitmap.h"
#include "platform/host/module_list.h"

// The WPG file of the first bitmap data record at or after bitmap.record_offset, alone; false
// with *why when the records end before one. It is never longer than the input and 20 bytes
// (placed_bitmap_file.cpp: no kernel, no modules, for the fuzz target too).
bool PlacedBitmapFile(const uint8_t* bytes, size_t size, int version, const DrawBitmap& bitmap,
                      std::vector<uint8_t>* file, std::string* why);

// That file decoded into PNG bytes: a palette PNG at the bitmap's depth through the modules, or
// an RGB PNG for a 24-bit bitmap, which their palette rows cannot carry (rgb_bitmap.h); false
// with *why (one line), also for a bitmap over max_pixels (0: no limit).
bool PlacedBitmapPng(const ModuleList* modules, const std::vector<uint8_t>& file, uint64_t max_pixels,
                     std::string* png, std::string* why);

// The same bitmap as straight RGB pixels, whatever its depth (palette rows through the modules'
// colors, or grays when the file has none), for a renderer that draws pixels, not PNG.
bool PlacedBitmapPixels(const ModuleList* modules, const std::vector<uint8_t>& file, uint64_t max_pixels,
                        RgbBitmap* bitmap, std::string* why);
// The same decode as rows: start(width, height) once, then each row top first as width x 3 bytes
// of RGB (the file's colors applied); either returning false stops it.
struct PlacedRows {
    bool (*start)(void* context, int32_t width, int32_t height);
    bool (*row)(void* context, const uint8_t* rgb);
    void* context;
};
bool PlacedBitmapRows(const ModuleList* modules, const std::vector<uint8_t>& file, uint64_t max_pixels,
                      const PlacedRows& rows, std::string* why);

#endif
