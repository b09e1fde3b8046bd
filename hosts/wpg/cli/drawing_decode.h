// wpg decode of a drawing (drawing_file.h): the page as SVG, or as PNG or PPM rendered from that
// SVG, as the output format's drawing form says (image/output_format.h); the SVG, its placed
// bitmaps and the render are the drawing library's (platform/drawing). The reader's and the
// writer's warnings are one line each on stderr.
#ifndef WPG_HOSTS_WPG_CLI_DRAWING_DECODE_H
#define WPG_HOSTS_WPG_CLI_DRAWING_DECODE_H

#include <stdint.h>

#include <string>

#include "hosts/wpg/cli/drawing_file.h"
#include "hosts/wpg/cli/drawing_options.h"
#include "hosts/wpg/cli/module_loader.h"
#include "hosts/wpg/image/output_format.h"
#include "platform/drawing/cairo_document.h"

struct DrawingDecode {
    const ModuleList* modules = nullptr;
    const DrawingOptions* options = nullptr;
    uint64_t max_pixels = 0;  // of the render and of each placed bitmap; 0: no limit
    int threads = 1;          // compressing the PNG
};

// Writes output ("-" for standard output) in format; false when it failed, said on stderr.
bool DecodeDrawing(const DrawingDecode& how, const std::string& input, const DrawingFile& file,
                   const std::string& output, const OutputFormat& format);

// Adds the drawing's page to document (several inputs, one PDF or PostScript); false when it
// failed, said on stderr.
bool AddDrawingPage(const DrawingDecode& how, const std::string& input, const DrawingFile& file,
                    CairoDocument* document);

#endif
