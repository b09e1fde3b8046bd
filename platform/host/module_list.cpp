#include "platform/host/module_list.h"

#include <stdlib.h>
#include <string.h>

#include "wpgfilter/result_codes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32
const KnownModule kKnownModules[KNOWN_MODULE_COUNT] = {{1, "wpgfilter.dll", "WPG_MODULE", true},
                                                      {2, "wpg2filter.dll", "WPG2_MODULE", false}};
#else
const KnownModule kKnownModules[KNOWN_MODULE_COUNT] = {{1, "libwpgfilter.so", "WPG_MODULE", true},
                                                      {2, "libwpg2filter.so", "WPG2_MODULE", false}};
#endif

namespace {

#ifdef _WIN32
const char kFolderSeparators[] = "\\/";
#else
const char kFolderSeparators[] = "/";
#endif

#ifdef _WIN32
void* OpenLibrary(const std::string& path, std::string* why) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) *why = path + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return (void*)library;
}
// By name: the undecorated names the module's definition file exports.
void* Symbol(void* library, const char* name) { return (void*)GetProcAddress((HMODULE)library, name); }
void CloseLibrary(void* library) { FreeLibrary((HMODULE)library); }
#else
void* OpenLibrary(const std::string& path, std::string* why) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        *why = reason != nullptr ? reason : path + ": cannot be loaded";
    }
    return library;
}
void* Symbol(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }
#endif

bool Open(const KnownModule& known, const std::string& path, Module* module, std::string* why) {
    void* library = OpenLibrary(path, why);
    if (library == nullptr) return false;
    module->info = (FltInfoFunction)Symbol(library, "fltInfo");
    module->load = (FltLoadFunction)Symbol(library, "fltLoad");
    module->save = known.saves ? (FltSaveFunction)Symbol(library, "fltSave") : nullptr;
    if (!module->info || !module->load || (known.saves && !module->save)) {
        *why = path + (known.saves ? ": lacks fltInfo, fltLoad or fltSave" : ": lacks fltInfo or fltLoad");
        CloseLibrary(library);
        return false;
    }
    module->version = known.version;
    module->path = path;
    return true;
}

}  // namespace

bool LoadModule(const KnownModule& known, const std::vector<std::string>& folders, Module* module,
                std::string* reasons) {
    std::vector<std::string> candidates;
    const char* chosen = getenv(known.variable);
    if (chosen != nullptr && *chosen != '\0') {
        candidates.push_back(chosen);  // an explicit choice is the only one tried
    } else {
        for (const std::string& folder : folders) candidates.push_back(folder + "/" + known.file_name);
    }
    reasons->clear();
    for (const std::string& candidate : candidates) {
        std::string why;
        if (Open(known, candidate, module, &why)) return true;
        *reasons += (reasons->empty() ? "" : "; ") + why;
    }
    return false;
}

const Module* ModuleList::ForVersion(int version) const {
    for (const Module& module : modules) {
        if (module.version == version) return &module;
    }
    return nullptr;
}

const Module* ModuleList::Accepting(int32_t handle, int version, FileInfoRecord* info, int32_t* result) const {
    *result = RESULT_BAD_FILE;
    for (const Module& module : modules) {
        memset(info, 0, sizeof *info);
        InfoRequest request;
        memset(&request, 0, sizeof request);
        request.FileHandle = handle;
        request.FileInfo = info;
        const int32_t answer = module.info(&request);
        if (answer == RESULT_SUCCESS) return &module;
        if (&module == &modules.front() || module.version == version) *result = answer;
    }
    return nullptr;
}

std::vector<std::string> SearchFolders(const std::vector<std::string>& host_folders) {
    std::vector<std::string> folders;
    auto add = [&folders](const std::string& folder) {
        for (const std::string& known : folders) {
            if (known == folder) return;
        }
        folders.push_back(folder);
    };
    for (const KnownModule& known : kKnownModules) {
        const char* chosen = getenv(known.variable);
        if (chosen == nullptr || *chosen == '\0') continue;
        const std::string path = chosen;
        const size_t slash = path.find_last_of(kFolderSeparators);
        add(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash));
    }
    for (const std::string& folder : host_folders) add(folder);
    return folders;
}

ModuleList LoadModuleList(const std::vector<std::string>& host_folders) {
    const std::vector<std::string> folders = SearchFolders(host_folders);
    ModuleList list;
    for (const KnownModule& known : kKnownModules) {
        std::string reasons;
        Module module;
        if (LoadModule(known, folders, &module, &reasons)) {
            list.modules.push_back(module);
        } else {
            list.missing.push_back("cannot load the WPG " + std::to_string(known.version) + " module " +
                                   known.file_name + " (" + reasons + ")");
        }
    }
    return list;
}
