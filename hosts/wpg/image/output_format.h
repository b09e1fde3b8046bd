// The output formats of wpg decode, one table (output_format.cpp) of their names, the
// extensions that pick them, the ImageOutput a raster image writes through and what a drawing
// becomes in each.
#ifndef WPG_HOSTS_WPG_OUTPUT_FORMAT_H
#define WPG_HOSTS_WPG_OUTPUT_FORMAT_H

#include <string>

#include "hosts/wpg/image/image_output.h"

// What a drawing's page is written as (cli/drawing_decode.cpp).
enum DrawingForm {
    DRAWING_REFUSED,  // the format takes raster images only
    DRAWING_RGBA,     // rendered, straight RGBA on a transparent page (or flattened on --background)
    DRAWING_RGB,      // rendered and flattened on white (or on --background)
    DRAWING_SVG,      // the SVG itself
    DRAWING_PDF,      // a page of a PDF document, shapes as vectors and text as text
    DRAWING_PS,       // a page of a PostScript document
    DRAWING_EPS,      // an EPS figure
};

struct OutputFormat {
    const char* name;        // as --format names it
    const char* extension;   // of an output named after its input
    const char* also;        // one more extension that picks it, or null
    MakeImageOutput make;    // null: the format takes drawings only
    DrawingForm drawing;
};

const OutputFormat* FormatByName(const std::string& name);            // null when unknown
const OutputFormat* FormatByExtension(const std::string& extension);  // ".png" ...; null for others
// The format an output's name picks by its extension (lower case, "" when none); null with
// *refusal (one line) for a name with no extension or one wpg does not write.
const OutputFormat* FormatForOutput(const std::string& name, const std::string& extension, std::string* refusal);
// Whether one output of format takes several inputs, a page each (PDF, PostScript).
bool ManyPages(const OutputFormat& format);
const OutputFormat& DefaultFormat();  // PNG, for outputs named after their input
const OutputFormat& StreamFormat();   // PPM, for standard output
std::string FormatNames();            // "png, ppm, pgm, pbm, svg, pdf, ps or eps"

#endif
