// The output formats of wpg decode, one table (output_format.cpp) of their names, the
// extensions that pick them and the ImageOutput each writes through.
#ifndef WPG_HOSTS_WPG_OUTPUT_FORMAT_H
#define WPG_HOSTS_WPG_OUTPUT_FORMAT_H

#include <string>

#include "hosts/wpg/image/image_output.h"

struct OutputFormat {
    const char* name;        // as --format names it
    const char* extension;   // of an output named after its input
    const char* also;        // one more extension that picks it, or null
    MakeImageOutput make;
};

const OutputFormat* FormatByName(const std::string& name);            // null when unknown
const OutputFormat* FormatByExtension(const std::string& extension);  // ".png" ...; PNG for others
const OutputFormat& DefaultFormat();  // PNG, for outputs named after their input
const OutputFormat& StreamFormat();   // PPM, for standard output
std::string FormatNames();            // "png, ppm, pgm or pbm"

#endif
