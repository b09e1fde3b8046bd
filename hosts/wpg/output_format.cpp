#include "hosts/wpg/output_format.h"

OutputFormat FormatByName(const std::string& name) {
    if (name == "png") return FORMAT_PNG;
    if (name == "ppm") return FORMAT_PPM;
    if (name == "pgm") return FORMAT_PGM;
    if (name == "pbm") return FORMAT_PBM;
    if (name == "svg") return FORMAT_SVG;
    return FORMAT_UNKNOWN;
}

OutputFormat FormatByExtension(const std::string& extension) {
    if (extension == ".ppm" || extension == ".pnm") return FORMAT_PPM;
    if (extension == ".pgm") return FORMAT_PGM;
    if (extension == ".pbm") return FORMAT_PBM;
    if (extension == ".svg") return FORMAT_SVG;
    return FORMAT_PNG;
}

const char* FormatExtension(OutputFormat format) {
    switch (format) {
        case FORMAT_PPM: return ".ppm";
        case FORMAT_PGM: return ".pgm";
        case FORMAT_PBM: return ".pbm";
        case FORMAT_SVG: return ".svg";
        default: return ".png";
    }
}
