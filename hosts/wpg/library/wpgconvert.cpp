// wpgconvert_decode: the decode command's own RunDecode for one file, its stderr lines taken
// into the caller's buffer by the report's per-thread sink.
#include "hosts/wpg/library/wpgconvert.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "hosts/wpg/cli/batch.h"
#include "hosts/wpg/cli/commands.h"
#include "hosts/wpg/cli/module_loader.h"
#include "hosts/wpg/cli/report.h"
#include "hosts/wpg/image/output_format.h"
#include "hosts/wpg/io/safe_output.h"

namespace {

enum { STATUS_CONVERTED = 0, STATUS_REFUSED = 1, STATUS_USAGE = 2 };

bool ParseThreads(const char* text, int* value) {
    char* end = nullptr;
    long parsed = text != nullptr ? strtol(text, &end, 10) : 0;
    if (text == nullptr || end == text || *end != '\0' || parsed < 1 || parsed > 256) return false;
    *value = (int)parsed;
    return true;
}

// The options as `wpg decode` takes them; false with *usage as the tool says it.
bool TakeOptions(const char* const* options, size_t count, BatchOptions* batch, std::string* usage) {
    for (size_t i = 0; i < count; ++i) {
        const std::string arg = options[i] != nullptr ? options[i] : "";
        const char* value = i + 1 < count ? options[i + 1] : nullptr;
        if (arg == "--threads") {
            if (!ParseThreads(value, &batch->threads)) return *usage = "--threads needs a number of threads from 1 to 256", false;
            ++i;
        } else if (arg == "--max-pixels") {
            if (!ParseMaxPixels(value, &batch->max_pixels)) {
                return *usage = "--max-pixels needs a number of pixels (0: up to 65535 x 65535)", false;
            }
            ++i;
        } else if (arg == "--bitmap" || arg == "--dpi" || arg == "--width" || arg == "--height" ||
                   arg == "--background" || arg == "--max-render-cost") {
            const bool flag = arg == "--bitmap";
            if (!TakeDrawingOption(arg, flag ? nullptr : value, &batch->drawing, usage)) return false;
            if (!flag) ++i;
        } else {
            return *usage = "unknown option '" + arg + "' for decode", false;
        }
    }
    return true;
}

void CopyLines(const std::vector<std::string>& lines, char* messages, size_t capacity) {
    if (capacity == 0) return;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    memcpy(messages, text.data(), length);
    messages[length] = '\0';
}

int Convert(const char* input, const char* output, const char* format, const char* const* options,
            size_t option_count, std::vector<std::string>* lines) {
    static std::once_flag once;
    std::call_once(once, RememberCreationMask);
    std::string usage;
    BatchOptions batch;
    batch.threads = 1;  // a host converts many files at once on its own threads or processes
    if (input == nullptr || *input == '\0') usage = "no input file";
    else if (output == nullptr || *output == '\0' || strcmp(output, "-") == 0) usage = "the output must be a file name";
    else if (format != nullptr && *format != '\0' && FormatByName(format) == nullptr) usage = "--format takes " + FormatNames();
    else TakeOptions(options, option_count, &batch, &usage);
    if (!usage.empty()) {
        lines->push_back(usage);
        return STATUS_USAGE;
    }
    std::string error;
    if (LoadModules(&error) == nullptr) {
        lines->push_back(error);
        return STATUS_REFUSED;
    }
    batch.inputs.push_back(input);
    batch.output = output;
    return RunDecode(batch, format != nullptr ? format : "") == 0 ? STATUS_CONVERTED : STATUS_REFUSED;
}

}  // namespace

extern "C" int wpgconvert_decode(const char* input, const char* output, const char* format,
                                 const char* const* options, size_t option_count, char* messages,
                                 size_t capacity) {
    std::vector<std::string> lines;
    int status;
    try {
        ReportSink sink(&lines);
        status = Convert(input, output, format, options, option_count, &lines);
    } catch (const std::bad_alloc&) {
        lines.assign(1, "out of memory");
        status = STATUS_REFUSED;
    }
    CopyLines(lines, messages, capacity);
    return status;
}
