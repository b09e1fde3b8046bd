#include "hosts/wpg/image/output_format.h"

// Each format's ImageOutput, defined in its own file.
std::unique_ptr<ImageOutput> MakePngImageOutput();
std::unique_ptr<ImageOutput> MakePpmImageOutput();
std::unique_ptr<ImageOutput> MakePgmImageOutput();
std::unique_ptr<ImageOutput> MakePbmImageOutput();

namespace {

// The first is the default, the second what standard output gets.
const OutputFormat kFormats[] = {
    {"png", ".png", nullptr, MakePngImageOutput, DRAWING_RGBA},
    {"ppm", ".ppm", ".pnm", MakePpmImageOutput, DRAWING_RGB},
    {"pgm", ".pgm", nullptr, MakePgmImageOutput, DRAWING_REFUSED},
    {"pbm", ".pbm", nullptr, MakePbmImageOutput, DRAWING_REFUSED},
    {"svg", ".svg", nullptr, nullptr, DRAWING_SVG},
};

}  // namespace

const OutputFormat* FormatByName(const std::string& name) {
    for (const OutputFormat& format : kFormats) {
        if (name == format.name) return &format;
    }
    return nullptr;
}

const OutputFormat* FormatByExtension(const std::string& extension) {
    for (const OutputFormat& format : kFormats) {
        if (extension == format.extension || (format.also != nullptr && extension == format.also)) return &format;
    }
    return &DefaultFormat();
}

const OutputFormat& DefaultFormat() { return kFormats[0]; }
const OutputFormat& StreamFormat() { return kFormats[1]; }

std::string FormatNames() {
    std::string names;
    const size_t count = sizeof kFormats / sizeof kFormats[0];
    for (size_t i = 0; i < count; ++i) {
        names += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        names += kFormats[i].name;
    }
    return names;
}
