// wpg decode of a drawing (drawing_file.h): the page as SVG from our writer, or as PNG or PPM
// rendered from that SVG by librsvg (svg_render.h); placed bitmaps go through the modules
// (placed_bitmap.h). The reader's and the writer's warnings are one line each on stderr.
#ifndef WPG_HOSTS_WPG_DRAWING_DECODE_H
#define WPG_HOSTS_WPG_DRAWING_DECODE_H

#include <stdint.h>

#include <string>

#include "hosts/wpg/drawing_file.h"
#include "hosts/wpg/drawing_options.h"
#include "hosts/wpg/module_loader.h"
#include "hosts/wpg/output_format.h"

struct DrawingDecode {
    const ModuleList* modules = nullptr;
    const DrawingOptions* options = nullptr;
    uint64_t max_pixels = 0;  // of the render and of each placed bitmap; 0: no limit
    int threads = 1;          // compressing the PNG
};

// Writes output ("-" for standard output) in format; false when it failed, said on stderr.
bool DecodeDrawing(const DrawingDecode& how, const std::string& input, const DrawingFile& file,
                   const std::string& output, OutputFormat format);

// The drawing as SVG bytes, its bitmaps through the modules; false with *why.
bool DrawingSvg(const DrawingDecode& how, const std::string& input, const DrawingFile& file,
                std::string* svg, std::string* why);

#endif
