#include "hosts/wpg/cli/drawing_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drawing/drawing_kind.h"

DrawingFile::~DrawingFile() {
    if (mapping_ != nullptr) munmap(mapping_, size_);
}

bool DrawingFile::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    // A FIFO or device is no file to map: it goes to the modules as before.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 16) {
        close(fd);
        return false;
    }
    size_ = (size_t)status.st_size;
    // Mapped, not read: a raster file's bitmap pages are never touched, only its record headers.
    void* mapping = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapping == MAP_FAILED) {
        size_ = 0;
        return false;
    }
    mapping_ = mapping;
    bytes_ = (const uint8_t*)mapping;
    // The verdict every host asks (drawing_kind.h); wpg says the refusals in its own words.
    std::string why;
    const WpgVerdict verdict = JudgeWpgFile(bytes_, size_, &drawing_, &read_, &why);
    if (verdict != WPG_VERDICT_NOT_WPG && !read_) refusal_ = why;
    return verdict == WPG_VERDICT_DRAWING;
}
