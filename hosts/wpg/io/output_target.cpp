#include "hosts/wpg/io/output_target.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

#include "hosts/wpg/cli/paths.h"

namespace {

// As many links as the system itself follows before it calls the chain a loop.
enum { MAX_LINKS = 40 };

int ConnectSocket(const std::string& path) {
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

}  // namespace

bool ResolveTarget(const std::string& name, OutputTarget* target, std::string* error) {
    // Whatever the links end at decides first: a FIFO, device or socket is opened by the name
    // given, which also serves the links of /proc that readlink cannot spell (/dev/stdout to
    // a pipe).
    if (stat(name.c_str(), &target->status) == 0 && !S_ISREG(target->status.st_mode)) {
        target->path = name;
        target->kind = TARGET_IN_PLACE;
        return true;
    }
    std::string path = name;
    for (int links = 0;; ++links) {
        if (lstat(path.c_str(), &target->status) != 0) {
            // A missing name (a dangling link's end too) is created, as a shell's > does.
            target->path = path;
            target->kind = TARGET_MISSING;
            return true;
        }
        if (!S_ISLNK(target->status.st_mode)) break;
        if (links == MAX_LINKS) {
            *error = "cannot write " + name + ": " + strerror(ELOOP);
            return false;
        }
        std::vector<char> text(PATH_MAX + 1);
        ssize_t length = readlink(path.c_str(), text.data(), text.size());
        if (length <= 0 || (size_t)length >= text.size()) {
            *error = "cannot read the link " + path + (length < 0 ? std::string(": ") + strerror(errno) : "");
            return false;
        }
        std::string next(text.data(), (size_t)length);
        path = next[0] == '/' ? next : DirName(path) + "/" + next;
    }
    target->path = path;
    target->kind = S_ISREG(target->status.st_mode) ? TARGET_REGULAR : TARGET_IN_PLACE;
    return true;
}

int OpenInPlace(const OutputTarget& target, std::string* error) {
    // No O_CREAT and no O_TRUNC: the name is already there, and it is written as it is.
    int fd = S_ISSOCK(target.status.st_mode) ? ConnectSocket(target.path)
                                             : open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) *error = "cannot write " + target.path + ": " + strerror(errno);
    return fd;
}
