#include "hosts/wpg/drawing_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drawing/read_drawing.h"

namespace {

// Only a WPG header can start a drawing: every other file goes to the modules unread.
bool LooksLikeWpg(const uint8_t* bytes, size_t size) {
    return size >= 16 && bytes[0] == 0xFF && bytes[1] == 'W' && bytes[2] == 'P' && bytes[3] == 'C' &&
           (bytes[10] == 1 || bytes[10] == 2);
}

}  // namespace

bool HoldsDrawingObjects(const Drawing& drawing) {
    for (const DrawObject& object : drawing.objects) {
        if (object.kind != OBJECT_BITMAP && object.kind != OBJECT_GROUP_BEGIN && object.kind != OBJECT_GROUP_END) {
            return true;
        }
    }
    return false;
}

size_t DrawnObjectCount(const Drawing& drawing) {
    size_t count = 0;
    for (const DrawObject& object : drawing.objects) {
        count += object.kind != OBJECT_GROUP_BEGIN && object.kind != OBJECT_GROUP_END;
    }
    return count;
}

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
    if (!LooksLikeWpg(bytes_, size_)) return false;
    std::string error;
    if (!ReadDrawing(bytes_, size_, DrawingLimits(), &drawing_, &error)) {
        refusal_ = error;
        return false;
    }
    return HoldsDrawingObjects(drawing_);
}
