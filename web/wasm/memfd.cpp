// memfd_create for the WebAssembly build, whose libc has none: a file of the in-memory file
// system, unlinked at once, so that it lives as long as its descriptor as a memfd does.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

extern "C" int memfd_create(const char* name, unsigned) {
    static unsigned counter = 0;
    char path[64];
    snprintf(path, sizeof path, "/tmp/memfd-%u", counter++);
    (void)name;
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) unlink(path);
    return fd;
}
