// Runs a fuzz target over files without libFuzzer: each argument is a file or a folder whose
// files (sorted by name) are run in turn. A broken invariant aborts, so the run fails.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fprintf(stderr, "running %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int ran = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        if (!IsFolder(path)) {
            ok = RunFile(path) && ok;
            ++ran;
            continue;
        }
        std::vector<std::string> names;
        if (DIR* folder = opendir(path.c_str())) {
            while (dirent* entry = readdir(folder)) {
                const std::string name = entry->d_name;
                // Notes and hidden files sit beside the inputs.
                if (name.empty() || name[0] == '.' || (name.size() > 3 && name.substr(name.size() - 3) == ".md")) continue;
                if (!IsFolder(path + "/" + name)) names.push_back(name);
            }
            closedir(folder);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            ok = RunFile(path + "/" + name) && ok;
            ++ran;
        }
    }
    printf("%d input(s) run\n", ran);
    return ok ? 0 : 1;
}
