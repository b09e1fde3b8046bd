#include "hosts/wpg/cli/file_info.h"

#include <errno.h>
#include <string.h>

#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "hosts/wpg/cli/file_kind.h"
#include "platform/host/result_words.h"

const Module* QueryInfo(const ModuleList* modules, const std::string& path, FileInfoRecord* info,
                        std::string* failure) {
    errno = 0;
    int32_t handle = KernelOpen(path.c_str(), KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle == -1) {
        *failure = "cannot open the file";
        if (errno != 0) *failure += std::string(": ") + strerror(errno);
        return nullptr;
    }
    // The first module's result, unless the one for the file's own version says otherwise.
    int32_t result;
    const FileKind kind = LookAtFile(path);
    const Module* accepted = modules->Accepting(handle, kind.version, info, &result);
    KernelClose(handle);
    if (accepted != nullptr) return accepted;

    const std::string kind_words = DescribeFileKind(kind);
    if (!kind_words.empty()) {
        *failure = FailureCause(kind_words, result);
    } else if (kind.version != 0 && modules->ForVersion(kind.version) == nullptr) {
        // A WPG file whose version's module could not be loaded: wpg's finding, so no module code.
        std::string missing;
        for (const std::string& line : modules->missing) {
            if (line.find("WPG " + std::to_string(kind.version) + " module") != std::string::npos) missing = line;
        }
        *failure = "a WPG " + std::to_string(kind.version) + " file, but " + missing;
    } else {
        *failure = FailureCause(DescribeLoadResult(result, false), result);
    }
    return nullptr;
}
