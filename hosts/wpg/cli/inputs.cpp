#include "hosts/wpg/cli/inputs.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "hosts/wpg/cli/paths.h"

namespace {

bool ReadLines(FILE* in, std::vector<std::string>* lines) {
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, in)) >= 0) {
        std::string text(line, (size_t)length);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty()) lines->push_back(text);
    }
    free(line);
    return !ferror(in);
}

// Standard input copied whole into a temporary file, removed when the process ends normally.
std::string g_stdin_copy;
void RemoveStdinCopy() {
    if (!g_stdin_copy.empty()) unlink(g_stdin_copy.c_str());
}

bool CopyStandardInput(std::string* path, std::string* why) {
    const char* folder = getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/wpg-stdin.XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return *why = "cannot hold standard input: " + std::string(strerror(errno)), false;
    g_stdin_copy = buffer.data();
    atexit(RemoveStdinCopy);
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return close(fd), *why = "cannot read standard input: " + std::string(strerror(errno)), false;
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(fd, block + done, (size_t)(got - done));
            if (put < 0) return close(fd), *why = "cannot hold standard input: " + std::string(strerror(errno)), false;
            done += put;
        }
    }
    close(fd);
    *path = g_stdin_copy;
    return true;
}

bool EndsWith(const std::string& name, const char* extension) { return LowerExtension(name) == extension; }

// Walks folder in name order, adding the files that end in extension.
bool Walk(const std::string& folder, const char* extension, std::vector<std::string>* files, std::string* why) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return *why = "cannot read the folder " + folder + ": " + strerror(errno), false;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        struct stat link, target;
        if (lstat(path.c_str(), &link) != 0) continue;
        if (S_ISDIR(link.st_mode)) {
            if (!Walk(path, extension, files, why)) return false;
        } else if (EndsWith(name, extension) && stat(path.c_str(), &target) == 0 && !S_ISDIR(target.st_mode)) {
            files->push_back(path);
        }
    }
    return true;
}

// The path -r keeps under -o DIR: tidied, without a leading '/'; false for one that climbs.
bool KeptPath(const std::string& path, std::string* kept) {
    std::string tidy = TidyPath(path);
    while (!tidy.empty() && tidy[0] == '/') tidy.erase(0, 1);
    const std::string framed = "/" + tidy + "/";
    if (framed.find("/../") != std::string::npos || tidy.empty() || tidy == ".") return false;
    *kept = tidy;
    return true;
}

}  // namespace

const std::string& StandardInputCopy() { return g_stdin_copy; }

std::string TidyPath(const std::string& path) {
    std::string out = path.size() > 0 && path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".") {
            if (!out.empty() && out.back() != '/') out += '/';
            out += part;
        }
        start = slash + 1;
    }
    return out.empty() ? "." : out;
}

bool GatherInputs(const InputRequest& request, InputList* inputs, std::string* why) {
    std::vector<std::string> named = request.arguments;
    if (!request.files_from.empty()) {
        FILE* in = request.files_from == "-" ? stdin : fopen(request.files_from.c_str(), "re");
        if (in == nullptr) return *why = "cannot read the list " + request.files_from + ": " + strerror(errno), false;
        std::vector<std::string> lines;
        const bool read = ReadLines(in, &lines);
        if (in != stdin) fclose(in);
        if (!read) return *why = "cannot read the list " + request.files_from, false;
        named.insert(named.end(), lines.begin(), lines.end());
    }
    const bool list_on_stdin = request.files_from == "-";
    bool stdin_taken = false;
    for (const std::string& name : named) {
        if (name == "-") {
            if (list_on_stdin || stdin_taken) return *why = "standard input can be read only once", false;
            stdin_taken = true;
            std::string copy;
            if (!CopyStandardInput(&copy, why)) return false;
            inputs->paths.push_back(copy);
            inputs->relative.push_back("-");
            continue;
        }
        if (IsDirectory(name)) {
            if (!request.recursive) return *why = name + " is a folder (-r takes the files under it)", false;
            std::vector<std::string> files;
            if (!Walk(TidyPath(name), request.extension, &files, why)) return false;
            inputs->paths.insert(inputs->paths.end(), files.begin(), files.end());
            for (const std::string& file : files) {
                std::string kept;
                if (!KeptPath(file, &kept)) return *why = "-r cannot keep " + file + " under the output folder", false;
                inputs->relative.push_back(kept);
            }
            continue;
        }
        std::string kept = BaseName(name);
        if (request.recursive && !KeptPath(name, &kept)) {
            return *why = "-r cannot keep " + name + " under the output folder (it climbs with ..)", false;
        }
        inputs->paths.push_back(name);
        inputs->relative.push_back(kept);
    }
    return true;
}
