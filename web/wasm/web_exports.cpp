// The functions JavaScript calls (web/package/src/wasm_calls.js): one conversion, then its
// parts read back, then the result freed. Nothing else of the build is reachable from outside.
#include <emscripten/emscripten.h>
#include <stdint.h>

#include <string>

#include "hosts/wpg/cli/json_text.h"
#include "web/wasm/web_convert.h"

extern "C" {

// want: WebWant; max_pixels as a double, since JavaScript numbers carry integers to 2^53.
EMSCRIPTEN_KEEPALIVE WebResult* wpgweb_convert(const char* path, int want, double max_pixels) {
    WebResult* result = new WebResult;
    WebConvert(path, (WebWant)want, max_pixels > 0 ? (uint64_t)max_pixels : 0, result);
    std::string json = "{\"ok\": " + std::string(result->ok ? "true" : "false");
    if (!result->facts.empty()) json += ", " + result->facts;
    if (!result->ok) json += ", \"error\": " + JsonString(result->failure);
    json += ", \"warnings\": [";
    for (size_t i = 0; i < result->warnings.size(); ++i) json += (i > 0 ? ", " : "") + JsonString(result->warnings[i]);
    result->facts = json + "]}";
    return result;
}

EMSCRIPTEN_KEEPALIVE const char* wpgweb_json(const WebResult* result) { return result->facts.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* wpgweb_output(const WebResult* result) { return result->output.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t wpgweb_output_size(const WebResult* result) { return (uint32_t)result->output.size(); }
EMSCRIPTEN_KEEPALIVE void wpgweb_free(WebResult* result) { delete result; }

}
