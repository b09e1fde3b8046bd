#include "wpgfilter/module_search.h"

#include <string.h>

#include <string>
#include <vector>

#include "platform/host/module_list.h"

namespace {

// text into found, cut to fit; false when cut.
bool Copy(const std::string& text, char* found, int32_t capacity) {
    const size_t room = (size_t)capacity - 1;
    const size_t length = text.size() < room ? text.size() : room;
    memcpy(found, text.data(), length);
    found[length] = '\0';
    return length == text.size();
}

}  // namespace

extern "C" WPG_KERNEL_API int32_t WPG_CALL KernelFindModule(int32_t version, const char* const* folders,
                                                            int32_t folder_count, char* found, int32_t capacity) {
    if (found == nullptr || capacity < 1 || folder_count < 0 || (folder_count > 0 && folders == nullptr)) return -1;
    try {
        std::vector<std::string> host;
        for (int32_t i = 0; i < folder_count; ++i) {
            if (folders[i] == nullptr) return -1;
            host.push_back(folders[i]);
        }
        for (const KnownModule& known : kKnownModules) {
            if (known.version != version) continue;
            Module module;
            std::string reasons;
            if (LoadModule(known, SearchFolders(host), &module, &reasons)) return Copy(module.path, found, capacity) ? 1 : -1;
            Copy(reasons, found, capacity);
            return 0;
        }
        return -1;
    } catch (...) {
        return -1;
    }
}
