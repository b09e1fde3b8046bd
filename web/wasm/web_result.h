// What one call of the WebAssembly build hands to JavaScript: success or the one-line cause wpg
// gives, the output bytes (SVG or PNG), and the file's description and warnings as one JSON object.
#ifndef WPG_WEB_WASM_WEB_RESULT_H
#define WPG_WEB_WASM_WEB_RESULT_H

#include <stdint.h>

#include <string>
#include <vector>

struct WebResult {
    bool ok = false;
    std::string output;               // SVG text or PNG bytes
    std::string failure;              // one line, as wpg says it after "wpg: FILE: "
    std::string facts;                // JSON members of inspect(), without the braces
    std::vector<std::string> warnings;
};

#endif
