#include "hosts/wpg/image/output_format.h"

// Each format's ImageOutput, defined in its own file.
std::unique_ptr<ImageOutput> MakePngImageOutput();
std::unique_ptr<ImageOutput> MakePpmImageOutput();
std::unique_ptr<ImageOutput> MakePgmImageOutput();
std::unique_ptr<ImageOutput> MakePbmImageOutput();
std::unique_ptr<ImageOutput> MakePdfImageOutput();
std::unique_ptr<ImageOutput> MakePsImageOutput();
std::unique_ptr<ImageOutput> MakeEpsImageOutput();

namespace {

// The first is the default, the second what standard output gets.
const OutputFormat kFormats[] = {
    {"png", ".png", nullptr, MakePngImageOutput, DRAWING_RGBA},
    {"ppm", ".ppm", ".pnm", MakePpmImageOutput, DRAWING_RGB},
    {"pgm", ".pgm", nullptr, MakePgmImageOutput, DRAWING_REFUSED},
    {"pbm", ".pbm", nullptr, MakePbmImageOutput, DRAWING_REFUSED},
    {"svg", ".svg", nullptr, nullptr, DRAWING_SVG},
    {"pdf", ".pdf", nullptr, MakePdfImageOutput, DRAWING_PDF},
    {"ps", ".ps", nullptr, MakePsImageOutput, DRAWING_PS},
    {"eps", ".eps", nullptr, MakeEpsImageOutput, DRAWING_EPS},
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
    return nullptr;
}

const OutputFormat* FormatForOutput(const std::string& name, const std::string& extension, std::string* refusal) {
    if (extension.empty()) {
        *refusal = name + ": the name has no extension to pick a format; --format takes " + FormatNames();
        return nullptr;
    }
    const OutputFormat* format = FormatByExtension(extension);
    if (format == nullptr) {
        *refusal = name + ": wpg does not write " + extension.substr(1) + " files; it writes " + FormatNames() +
                   " (--format picks one whatever the name)";
    }
    return format;
}

bool ManyPages(const OutputFormat& format) { return format.drawing == DRAWING_PDF || format.drawing == DRAWING_PS; }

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
