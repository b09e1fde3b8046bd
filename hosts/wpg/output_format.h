// The output formats of wpg decode, by name and by a file name's extension.
#ifndef WPG_HOSTS_WPG_OUTPUT_FORMAT_H
#define WPG_HOSTS_WPG_OUTPUT_FORMAT_H

#include <string>

enum OutputFormat { FORMAT_PNG, FORMAT_PPM, FORMAT_PGM, FORMAT_PBM, FORMAT_UNKNOWN, FORMAT_SVG };  // SVG: drawings only

OutputFormat FormatByName(const std::string& name);            // "png", "ppm", "pgm", "pbm", "svg"
OutputFormat FormatByExtension(const std::string& extension);  // ".png" ...; PNG for others
const char* FormatExtension(OutputFormat format);

#endif
