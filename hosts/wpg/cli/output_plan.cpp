#include "hosts/wpg/cli/output_plan.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <set>
#include <unordered_map>

#include "hosts/wpg/cli/inputs.h"
#include "hosts/wpg/cli/paths.h"

std::string PlannedOutput(const BatchOptions& options, size_t index, const std::string& extension) {
    const std::string& input = options.inputs[index];
    if (options.output.empty()) return ReplaceExtension(input, extension);
    if (options.output == "-" || !IsDirectory(options.output)) return options.output;
    const std::string& kept = options.recursive ? options.relative[index] : BaseName(input);
    return options.output + "/" + ReplaceExtension(kept, extension);
}

bool OutputsApart(const BatchOptions& options, const std::vector<std::string>& outputs, std::string* why) {
    std::unordered_map<std::string, size_t> first;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i] == "-") continue;
        auto placed = first.emplace(TidyPath(outputs[i]), i);
        if (placed.second) continue;
        *why = options.inputs[placed.first->second] + " and " + options.inputs[i] + " would both write " + outputs[i] +
               (options.recursive || options.output.empty() ? "" : "; -r keeps their folders apart under -o DIR");
        return false;
    }
    return true;
}

bool MakeOutputFolders(const BatchOptions& options, const std::vector<std::string>& outputs, std::string* why) {
    if (!options.recursive || options.output.empty() || !IsDirectory(options.output)) return true;
    std::set<std::string> made;
    for (const std::string& output : outputs) {
        const std::string folder = DirName(output);
        if (!made.insert(folder).second) continue;
        // Each folder from the top down; one already there is fine.
        for (size_t slash = options.output.size() + 1; slash != std::string::npos;) {
            slash = folder.find('/', slash + 1);
            const std::string part = folder.substr(0, slash);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                *why = "cannot make the folder " + part + ": " + strerror(errno);
                return false;
            }
        }
    }
    return true;
}
