#include "platform/host/pixel_limit.h"

#include <errno.h>
#include <stdlib.h>

bool ParseMaxPixels(const char* text, uint64_t* limit) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *limit = (uint64_t)parsed;
    return true;
}

bool WithinPixelLimit(uint64_t limit, uint64_t width, uint64_t height, std::string* refusal) {
    const uint64_t pixels = width * height;  // both at most 2^32 - 1: no overflow
    if (limit == 0 || pixels <= limit) return true;
    *refusal = std::to_string(width) + " x " + std::to_string(height) + " is " + std::to_string(pixels) +
               " pixels, more than the limit of " + std::to_string(limit) +
               "; --max-pixels N raises it (0: up to 65535 x 65535)";
    return false;
}

uint64_t EnvironmentMaxPixels() {
    uint64_t limit = kDefaultMaxPixels;
    if (!ParseMaxPixels(getenv("WPG_MAX_PIXELS"), &limit)) return kDefaultMaxPixels;
    return limit;
}

bool WithinEnvironmentPixelLimit(uint64_t width, uint64_t height, std::string* refusal) {
    if (WithinPixelLimit(EnvironmentMaxPixels(), width, height, refusal)) return true;
    // The tool's words, with a library's own way of raising the limit.
    const std::string option = "--max-pixels N", variable = "WPG_MAX_PIXELS=N";
    const size_t at = refusal->find(option);
    if (at != std::string::npos) refusal->replace(at, option.size(), variable);
    return false;
}
