// A JSON string literal of text: quotes and backslashes escaped, control characters as \uXXXX;
// the bytes above them pass as they are. For wpg info --json and the WebAssembly build.
#ifndef WPG_HOSTS_WPG_CLI_JSON_STRING_H
#define WPG_HOSTS_WPG_CLI_JSON_STRING_H

#include <string>

std::string JsonString(const std::string& text);

#endif
