// The inputs of a command, gathered from its arguments before anything runs: files as given,
// the lines of --files-from (a file, or "-" for standard input), folders walked with -r (names
// sorted; the files ending in the command's extension, links to folders not followed), and "-",
// standard input, held in a temporary file for the modules to open by name.
#ifndef WPG_HOSTS_WPG_CLI_INPUTS_H
#define WPG_HOSTS_WPG_CLI_INPUTS_H

#include <string>
#include <vector>

struct InputRequest {
    std::vector<std::string> arguments;  // as the command line gave them
    std::string files_from;              // "" none, "-" standard input, or a file
    bool recursive = false;
    const char* extension = ".wpg";      // what -r takes from a folder
};

struct InputList {
    std::vector<std::string> paths;     // what is opened
    std::vector<std::string> relative;  // -r: the path kept under -o DIR, with its input's extension
};

// false with *why (one line, a usage error) for a folder without -r, a list that cannot be
// read, standard input asked for twice, or a path -r cannot keep under a folder ("..").
bool GatherInputs(const InputRequest& request, InputList* inputs, std::string* why);

// The temporary file holding standard input, "" when none: for the signal handlers to remove.
const std::string& StandardInputCopy();

// The path lexically tidied: no "." components, no repeated or trailing '/'.
std::string TidyPath(const std::string& path);

#endif
