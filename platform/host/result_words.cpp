#include "platform/host/result_words.h"

#include <errno.h>
#include <string.h>

#include "wpgfilter/result_codes.h"

namespace {

// Our own stop values in words; null for every value the module made.
const char* HostStopWords(int32_t result) {
    switch (result) {
        case STOP_FIRST_ROW: return "stopped at the first row";
        case STOP_WRITE_FAILED: return "cannot write the output";
        case STOP_INTERRUPTED: return "interrupted";
        case STOP_BAD_PNG: return "truncated or damaged PNG row data";
        case STOP_FORMAT: return "the image does not fit the output format";
        case STOP_ROW_ORDER: return "rows asked for out of order";
        case STOP_CANCELLED: return "no image asked for";
        default: return nullptr;
    }
}

// A result neither switch below names: ours in its words, the module's as "failed" (its code follows).
std::string OtherResult(int32_t result) {
    const char* words = HostStopWords(result);
    return words != nullptr ? words : "failed";
}

}  // namespace

std::string FailureCause(const std::string& words, int32_t result) {
    // Users and scripts read the module's own code; a stop of ours is already named by the words.
    if (HostStopWords(result) != nullptr) return words;
    return words + " (result " + std::to_string(result) + ")";
}

std::string DescribeLoadResult(int32_t result, bool scanned, int32_t depth) {
    switch (result) {
        case RESULT_ROW_OVERRUN: return "damaged row data: a row runs past its width";
        case RESULT_NO_MEMORY: return "out of memory";
        case RESULT_BAD_FILE:
            return scanned ? "truncated row data: the file ends before its last row"
                           : "not a WPG file with a raster bitmap that can be read";
        case RESULT_OPEN_FAILED: return "cannot open the file";
        case RESULT_UNSUPPORTED_DEPTH:
            return depth != 0 ? "unsupported depth: the file has " + std::to_string(depth) + " bits per pixel"
                              : "unsupported depth";
        default: return OtherResult(result);
    }
}

std::string DescribeSaveResult(int32_t result) {
    switch (result) {
        case RESULT_NO_MEMORY: return "out of memory";
        case RESULT_WRITE_FAILED: return "cannot write the output";
        case RESULT_CREATE_FAILED: return "cannot create the output file";
        case RESULT_UNSUPPORTED_DEPTH: return "unsupported depth";
        default: return OtherResult(result);
    }
}

std::string DescribeWriteError(int error_number) {
    return std::string("cannot write the output: ") +
           (error_number == EFBIG ? "file size limit exceeded" : strerror(error_number));
}
