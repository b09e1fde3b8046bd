// wpg: converts WPG raster images to PNG (or netpbm) and back, through the WPG module loaded
// at run time. Exit status: 0 when every file converted, 1 when any failed, 2 for usage errors.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "hosts/wpg/cli/batch.h"
#include "hosts/wpg/cli/commands.h"
#include "hosts/wpg/cli/drawing_options.h"
#include "hosts/wpg/image/output_format.h"
#include "hosts/wpg/cli/paths.h"
#include "platform/host/pixel_limit.h"
#include "hosts/wpg/io/safe_output.h"
#include "hosts/wpg/io/signals.h"

namespace {

const char kMainHelp[] =
    "usage: wpg COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Converts WPG (WordPerfect Graphics) raster images to PNG and back.\n"
    "\n"
    "commands:\n"
    "  info     show width, height, depth, size, compression, resolution and colors\n"
    "  decode   WPG to PNG (or PPM, PGM, PBM) or SVG\n"
    "  encode   PNG to WPG\n"
    "\n"
    "  wpg COMMAND --help    options of a command\n"
    "  wpg --version         version of wpg\n"
    "\n"
    "exit status: 0 every file converted, 1 some file failed, 2 usage error\n";

const char kInfoHelp[] =
    "usage: wpg info [--json] [-j N] FILE.wpg...\n"
    "\n"
    "Shows for each WPG file its width, height, depth (bits per pixel), uncompressed image\n"
    "size, compression, resolution and number of colors, as an aligned table.\n"
    "\n"
    "  --json     one JSON object per file and line instead of the table\n"
    "  -j N       read N files at once\n";

const char kDecodeHelp[] =
    "usage: wpg decode [-o OUT | -o DIR | -o -] [--format png|ppm|pgm|pbm|svg|pdf|ps|eps] [--max-pixels N]\n"
    "                  [-j N]"
    " [--threads N] [--dpi N | --width N | --height N] [--background COLOR]\n"
    "                  [--max-render-cost N] [--bitmap] FILE.wpg...\n"
    "\n"
    "Converts WPG files to palette PNGs at the file's own depth (1, 4 or 8 bits) with the\n"
    "file's colors and resolution. Without -o each output lies beside its input.\n"
    "\n"
    "  -o OUT     output file for a single input; its extension picks the format:\n"
    "             .png, .ppm, .pgm (gray palettes only), .pbm (1-bit images only), .svg,\n"
    "             .pdf, .ps, .eps; any other name is refused. A .pdf or .ps takes several\n"
    "             inputs, a page each\n"
    "  -o DIR     folder for the outputs (it must exist)\n"
    "  -o -       write to standard output (netpbm; PPM unless --format says otherwise)\n"
    "  --format F output format, whatever the output's name says\n"
    "  --max-pixels N\n"
    "             refuse images of more than N pixels (default 268435456, which is\n"
    "             16384 x 16384; 0: up to 65535 x 65535)\n"
    "  -j N       convert N files at once\n"
    "  --threads N  compress each PNG on at most N threads (default: the cores, shared among\n"
    "             the files converted at once); the PNG is the same bytes whatever N\n"
    "\n"
    "A drawing (vector shapes, text, placed bitmaps) becomes its page: SVG (-o x.svg or\n"
    "--format svg), PNG or PPM rendered, or PDF, PS or EPS with its shapes as vectors and its\n"
    "text as text. PNG is RGBA on a transparent page, PPM is flattened on white. A raster in\n"
    "a PDF, PS or EPS is an image page at its resolution. As SVG, a raster file is a page of\n"
    "its bitmap alone, placed\n"
    "as the file places it and embedded as the PNG decode writes.\n"
    "  --dpi N    pixels per inch of the page (default 96)\n"
    "  --width N, --height N\n"
    "             the render's size in pixels; one alone keeps the page's proportions\n"
    "  --background COLOR\n"
    "             flatten the PNG on COLOR (#rgb, #rrggbb, white, black, gray, red, green, blue)\n"
    "  --bitmap   the drawing's placed bitmap alone, at its own pixels, instead of the page\n"
    "  --max-render-cost N\n"
    "             refuse renders whose cost, estimated before drawing, passes N\n"
    "             (default 2000000000, about two seconds; 0: no budget)\n"
    "\n"
    "An output is written under a temporary name and renamed into place only when complete;\n"
    "a FIFO or device is written in place.\n";

const char kEncodeHelp[] =
    "usage: wpg encode [-o OUT | -o DIR] [--depth 1|4|8] [--max-pixels N] [-j N] FILE.png...\n"
    "\n"
    "Converts PNG files (palette, gray or RGB, with or without alpha) to WPG files.\n"
    "A palette PNG keeps its bit depth (2 becomes 4); gray and RGB images get the smallest\n"
    "depth that holds their colors. Depth 1 is only for black-and-white images. Images with\n"
    "more colors than the depth holds are refused; colors are never reduced. Alpha is\n"
    "composited onto white, with a warning. The resolution comes from the PNG's pHYs.\n"
    "\n"
    "  -o OUT     output file for a single input\n"
    "  -o DIR     folder for the outputs (it must exist)\n"
    "  --depth D  bits per pixel of the WPG file: 1, 4 or 8\n"
    "  --max-pixels N\n"
    "             refuse images of more than N pixels (default 268435456, which is\n"
    "             16384 x 16384; 0: up to 65535 x 65535)\n"
    "  -j N       convert N files at once\n"
    "\n"
    "An output is written under a temporary name and renamed into place only when complete;\n"
    "a FIFO or device is written in place.\n";

// decode's format for one output file: --format's, else its name's; null once said in one line.
const OutputFormat* OutputFormatOrSay(const std::string& command, const std::string& format, const std::string& out) {
    if (command != "decode") return &DefaultFormat();
    if (!format.empty()) return FormatByName(format);
    // A FIFO or device has no name to pick by: it takes the default, as it always has.
    struct stat status;
    if (stat(out.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return &DefaultFormat();
    std::string refusal;
    const OutputFormat* named = FormatForOutput(out, LowerExtension(out), &refusal);
    if (named == nullptr) fprintf(stderr, "wpg: %s\n", refusal.c_str());
    return named;
}

int Usage(const std::string& message, const char* help) {
    fprintf(stderr, "wpg: %s\n\n%s", message.c_str(), help);
    return 2;
}

bool ParseCount(const char* text, int* value) {
    char* end = nullptr;
    long parsed = strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > 256) return false;
    *value = (int)parsed;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given", kMainHelp);
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        const char* help = kMainHelp;
        if (argc > 2) {
            std::string topic = argv[2];
            help = topic == "info" ? kInfoHelp : topic == "decode" ? kDecodeHelp
                 : topic == "encode" ? kEncodeHelp : kMainHelp;
        }
        fputs(help, stdout);
        return 0;
    }
    if (command == "--version" || command == "-V") {
        printf("wpg %s\n", WPG_VERSION);
        return 0;
    }
    const char* help = command == "info" ? kInfoHelp : command == "decode" ? kDecodeHelp
                     : command == "encode" ? kEncodeHelp : nullptr;
    if (help == nullptr) return Usage("unknown command '" + command + "'", kMainHelp);

    BatchOptions options;
    bool json = false;
    std::string format;
    int depth = 0;
    bool options_done = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            options.inputs.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            fputs(help, stdout);
            return 0;
        } else if (arg == "-j" || arg == "--jobs") {
            const char* text = value("-j");
            if (text == nullptr || !ParseCount(text, &options.jobs)) {
                return Usage("-j needs a number of files from 1 to 256", help);
            }
        } else if (arg.compare(0, 2, "-j") == 0 && arg.size() > 2) {
            if (!ParseCount(arg.c_str() + 2, &options.jobs)) return Usage("-j needs a number of files from 1 to 256", help);
        } else if (command == "info" && arg == "--json") {
            json = true;
        } else if (command != "info" && (arg == "-o" || arg == "--output")) {
            const char* text = value("-o");
            if (text == nullptr || *text == '\0') return Usage("-o needs a file or folder", help);
            options.output = text;
        } else if (command != "info" && arg == "--max-pixels") {
            // The pixel limit of decode and encode (pixel_limit.h).
            if (!ParseMaxPixels(value("--max-pixels"), &options.max_pixels)) {
                return Usage("--max-pixels needs a number of pixels (0: up to 65535 x 65535)", help);
            }
        } else if (command == "decode" && arg == "--format") {
            const char* text = value("--format");
            if (text == nullptr || FormatByName(text) == nullptr) {
                return Usage("--format takes " + FormatNames(), help);
            }
            format = text;
        } else if (command == "decode" && arg == "--threads") {
            const char* text = value("--threads");
            if (text == nullptr || !ParseCount(text, &options.threads)) {
                return Usage("--threads needs a number of threads from 1 to 256", help);
            }
        } else if (command == "decode" && IsDrawingOption(arg)) {
            std::string usage;
            const char* text = IsDrawingFlag(arg) ? nullptr : value(arg.c_str());
            if (!TakeDrawingOption(arg, text, &options.drawing, &usage)) return Usage(usage, help);
        } else if (command == "encode" && arg == "--depth") {
            const char* text = value("--depth");
            std::string d = text != nullptr ? text : "";
            if (d != "1" && d != "4" && d != "8") return Usage("--depth takes 1, 4 or 8", help);
            depth = atoi(d.c_str());
        } else {
            return Usage("unknown option '" + arg + "' for " + command, help);
        }
    }
    if (options.inputs.empty()) return Usage("no input files", help);

    if (command != "info") {
        const std::string& out = options.output;
        const bool folder = !out.empty() && out != "-" && IsDirectory(out);
        if (out == "-" && command == "encode") return Usage("encode writes files only; -o - is for decode", help);
        if (out == "-" && format == "png") return Usage("standard output takes netpbm or SVG only (ppm, pgm, pbm, svg)", help);
        if (out == "-" && options.inputs.size() > 1) return Usage("-o - takes a single input", help);
        if (!out.empty() && out != "-" && !folder) {
            if (out.back() == '/') return Usage("no such folder: " + out, help);
            // Every output name gives its format or a refusal, before anything is written.
            const OutputFormat* named = OutputFormatOrSay(command, format, out);
            if (named == nullptr) return 2;
            if (options.inputs.size() > 1 && !ManyPages(*named)) {
                return Usage("several inputs need -o to name an existing folder, a .pdf or a .ps, not " + out, help);
            }
        }
    }

    RememberCreationMask();
    InstallSignalHandlers();
    if (command == "info") return RunInfo(options.inputs, json, options.jobs);
    if (command == "decode") return RunDecode(options, format);
    return RunEncode(options, depth);
}
