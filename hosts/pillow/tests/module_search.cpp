// The hosts' module search (platform/host/module_list.h) as a command, so that the Pillow
// plugin's own search can be held to it: `module_search VERSION [FOLDER...]` prints the path
// of the module it loads (exit 0), or why for every place it tried (exit 1).
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/host/module_list.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: module_search VERSION [FOLDER...]\n");
        return 2;
    }
    const std::vector<std::string> folders(argv + 2, argv + argc);
    for (const KnownModule& known : kKnownModules) {
        if (known.version != atoi(argv[1])) continue;
        Module module;
        std::string reasons;
        const bool loaded = LoadModule(known, folders, &module, &reasons);
        printf("%s\n", loaded ? module.path.c_str() : reasons.c_str());
        return loaded ? 0 : 1;
    }
    fprintf(stderr, "module_search: no WPG %s module\n", argv[1]);
    return 2;
}
