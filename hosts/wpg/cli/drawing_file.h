// A file wpg may treat as a drawing, mapped and read: a drawing as platform/drawing/drawing_kind.h
// says. A file whose picture is bitmaps and nothing else, and every file the reader refuses,
// stays on the raster path through the modules, which give its first bitmap as they always have.
#ifndef WPG_HOSTS_WPG_CLI_DRAWING_FILE_H
#define WPG_HOSTS_WPG_CLI_DRAWING_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "drawing/drawing_model.h"

// The file's bytes, mapped for as long as it lives, and what the reader made of them.
class DrawingFile {
public:
    DrawingFile() = default;
    ~DrawingFile();
    DrawingFile(const DrawingFile&) = delete;
    DrawingFile& operator=(const DrawingFile&) = delete;

    // true when path is a drawing; false for a raster file, an unreadable one or one the
    // reader refuses (refusal() then says why, in one line).
    bool Open(const std::string& path);
    // Whether the reader read the file, drawing or not: a picture of bitmaps alone has its page too.
    bool read() const { return read_; }
    const Drawing& drawing() const { return drawing_; }
    Drawing* mutable_drawing() { return &drawing_; }
    const uint8_t* bytes() const { return bytes_; }
    size_t size() const { return size_; }
    const std::string& refusal() const { return refusal_; }

private:
    const uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;
    Drawing drawing_;
    std::string refusal_;
    bool read_ = false;
};

#endif
