#include "platform/host/result_words.h"

#include <errno.h>
#include <string.h>

#include "wpgfilter/result_codes.h"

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
        case STOP_WRITE_FAILED: return "cannot write the output";
        case STOP_INTERRUPTED: return "interrupted";
        case STOP_FORMAT: return "the image does not fit the output format";
        default: return "failed";
    }
}

std::string DescribeSaveResult(int32_t result) {
    switch (result) {
        case RESULT_NO_MEMORY: return "out of memory";
        case RESULT_WRITE_FAILED: return "cannot write the output";
        case RESULT_CREATE_FAILED: return "cannot create the output file";
        case RESULT_UNSUPPORTED_DEPTH: return "unsupported depth";
        case STOP_INTERRUPTED: return "interrupted";
        case STOP_BAD_PNG: return "truncated or damaged PNG row data";
        case STOP_ROW_ORDER: return "rows asked for out of order";
        default: return "failed";
    }
}

std::string DescribeWriteError(int error_number) {
    return std::string("cannot write the output: ") +
           (error_number == EFBIG ? "file size limit exceeded" : strerror(error_number));
}
