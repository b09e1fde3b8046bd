// A text as a JSON string, quoted and escaped, for the --json lines of wpg info.
#ifndef WPG_HOSTS_WPG_CLI_JSON_STRING_H
#define WPG_HOSTS_WPG_CLI_JSON_STRING_H

#include <string>

std::string JsonString(const std::string& text);

#endif
