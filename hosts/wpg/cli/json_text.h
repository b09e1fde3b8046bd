// JSON strings of what the tool prints: file names are bytes, not always UTF-8, so a name that
// is not valid UTF-8 gets U+FFFD for each bad byte in its string and its exact bytes in hex
// beside it ("file_hex"), and every line stays valid JSON.
#ifndef WPG_HOSTS_WPG_CLI_JSON_TEXT_H
#define WPG_HOSTS_WPG_CLI_JSON_TEXT_H

#include <string>

bool IsValidUtf8(const std::string& text);
// A quoted JSON string of text; bytes that are not UTF-8 become \ufffd.
std::string JsonString(const std::string& text);
// "KEY": "text", plus , "KEY_hex": "6361..." when text is not valid UTF-8.
std::string JsonNameField(const char* key, const std::string& text);

#endif
