#include "platform/drawing/placed_bitmap.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "drawing/byte_cursor.h"
#include "hosts/wpg/image/png_out.h"
#include "hosts/wpg/io/buffered_writer.h"
#include "platform/host/host_bitmap.h"
#include "platform/host/pixel_limit.h"
#include "platform/host/result_words.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/memory_files.h"
#include "wpgfilter/result_codes.h"

namespace {

// Record types the built file keeps. Version 1: start, color map, and the bitmap data of
// either record; version 2: start, color palette, the bitmap object that places its data
// (only the last before it), and the bitmap data.
enum {
    V1_START = 0x0F, V1_COLOR_MAP = 0x0E, V1_BITMAP = 0x0B, V1_PLACED_BITMAP = 0x14, V1_END = 0x10,
    V2_START = 0x01, V2_PALETTE = 0x0C, V2_BITMAP = 0x1B, V2_BITMAP_DATA = 0x0E, V2_END = 0x02,
};
// Header: FF 57 50 43, the first record's offset (4 bytes), product, file type, version ...
enum { HEADER_SIZE = 16, HEADER_FIRST_RECORD = 4 };

void Append(std::vector<uint8_t>* to, const uint8_t* bytes, size_t from, size_t end) {
    to->insert(to->end(), bytes + from, bytes + end);
}

}  // namespace

bool PlacedBitmapFile(const uint8_t* bytes, size_t size, int version, const DrawBitmap& bitmap,
                      std::vector<uint8_t>* file, std::string* why) {
    file->clear();
    if (size < HEADER_SIZE) return *why = "the file is shorter than its header", false;
    Append(file, bytes, 0, HEADER_SIZE);
    (*file)[HEADER_FIRST_RECORD] = HEADER_SIZE;  // records follow the header straight away
    (*file)[HEADER_FIRST_RECORD + 1] = (*file)[HEADER_FIRST_RECORD + 2] = (*file)[HEADER_FIRST_RECORD + 3] = 0;
    ByteCursor c = MakeCursor(bytes, size);
    size_t first = HEADER_SIZE;
    if (version == 2) {
        CursorSeek(&c, HEADER_FIRST_RECORD);
        first = CursorU32(&c);
    }
    CursorSeek(&c, first);
    size_t placement_start = 0, placement_end = 0;  // version 2: the last bitmap object seen
    while (c.ok && CursorLeft(c) > 0) {
        const size_t start = c.pos;
        uint8_t type;
        if (version == 1) {
            type = CursorU8(&c);
        } else {
            CursorU8(&c);  // class
            type = CursorU8(&c);
            CursorVariable(&c);  // extension
        }
        const uint32_t length = CursorVariable(&c);
        CursorSkip(&c, length);
        if (!c.ok) break;
        const size_t end = c.pos;
        if (version == 1) {
            if (type == V1_END) break;
            if (type == V1_START || type == V1_COLOR_MAP) Append(file, bytes, start, end);
            if ((type == V1_BITMAP || type == V1_PLACED_BITMAP) && start >= bitmap.record_offset) {
                Append(file, bytes, start, end);
                file->insert(file->end(), {V1_END, 0x00});
                return true;
            }
        } else {
            if (type == V2_END) break;
            if (type == V2_START || type == V2_PALETTE) Append(file, bytes, start, end);
            if (type == V2_BITMAP) placement_start = start, placement_end = end;
            if (type == V2_BITMAP_DATA && start >= bitmap.record_offset) {
                if (placement_end > placement_start) Append(file, bytes, placement_start, placement_end);
                Append(file, bytes, start, end);
                file->insert(file->end(), {0x10, V2_END, 0x00, 0x00});
                return true;
            }
        }
    }
    *why = "its bitmap data record is missing or cut short";
    return false;
}

namespace {

struct BitmapJob {
    HostBitmap target;
    PngOutput png;
    BufferedWriter* writer = nullptr;
    int32_t width = 0, height = 0, depth = 0, rows = 0;
    bool started = false;
    std::string failure;
};

// The module's colors, or grays when the file defines none.
bool StartPng(BitmapJob* job) {
    static_assert(sizeof(uint8_t[256][3]) == 768, "a color map of 256 entries");
    uint8_t colors[256][3];
    memset(colors, 0, sizeof colors);
    int32_t count = job->target.descriptor.ColorCount;
    if (count > 256) count = 256;
    for (int32_t i = 0; i < count; ++i) {
        colors[i][0] = job->target.palette[i][PALETTE_RED];
        colors[i][1] = job->target.palette[i][PALETTE_GREEN];
        colors[i][2] = job->target.palette[i][PALETTE_BLUE];
    }
    if (count <= 0) {
        count = 1 << job->depth;
        for (int32_t i = 0; i < count; ++i) colors[i][0] = colors[i][1] = colors[i][2] = (uint8_t)(i * 255 / (count - 1));
    }
    PngPicture picture;
    picture.width = job->width;
    picture.height = job->height;
    picture.depth = job->depth;
    picture.colors = colors;
    picture.color_count = count;
    picture.x_dpi = job->target.descriptor.XResolution;
    picture.y_dpi = job->target.descriptor.YResolution;
    if (!job->png.Start(job->writer, picture)) {
        job->failure = "PNG writer: " + job->png.error();
        return false;
    }
    return true;
}

int32_t WPG_CALL TakeBitmapRow(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t,
                               int32_t row_index, int32_t, HostValue) {
    BitmapJob* job = (BitmapJob*)context;
    try {
        if (!job->started) {
            if (!StartPng(job)) return STOP_FORMAT;
            job->started = true;
        }
        if (row_index != job->rows || row_index >= job->height) return 1;
        if (!job->png.Row(row)) {
            job->failure = "PNG writer: " + job->png.error();
            return STOP_WRITE_FAILED;
        }
        job->rows++;
        return 1;
    } catch (const std::bad_alloc&) {
        job->failure = "out of memory";
        return STOP_WRITE_FAILED;
    }
}

// The kernel's memory file under a name no disk file has, removed when done.
struct MemoryFile {
    std::string name;
    bool added = false;
    explicit MemoryFile(const std::vector<uint8_t>& bytes) {
        static std::atomic<unsigned> counter{0};
        name = "\x01wpg-placed-bitmap-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        added = KernelMemoryFileAdd(name.c_str(), bytes.data(), (uint32_t)bytes.size(), KERNEL_MEMORY_FILE_COMPLETE) == 1;
    }
    ~MemoryFile() {
        if (added) KernelMemoryFileRemove(name.c_str());
    }
};

// The PNG goes to an anonymous memory file: the writer writes to a descriptor.
bool ReadBack(int fd, std::string* bytes) {
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
    bytes->resize((size_t)size);
    size_t got = 0;
    while (got < bytes->size()) {
        const ssize_t n = read(fd, &(*bytes)[got], bytes->size() - got);
        if (n <= 0) return false;
        got += (size_t)n;
    }
    return true;
}

// The first module whose fltInfo takes the memory file; else null with the first module's
// result in words, as a file no module takes is said.
const Module* QueryMemoryFile(const ModuleList* modules, const std::string& name, FileInfoRecord* info,
                              std::string* why) {
    const int32_t handle = KernelOpen(name.c_str(), KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle == -1) return *why = "cannot open the file", nullptr;
    int32_t result;
    const Module* accepted = modules->Accepting(handle, 0, info, &result);
    KernelClose(handle);
    if (accepted == nullptr) *why = DescribeLoadResult(result, false) + " (result " + std::to_string(result) + ")";
    return accepted;
}

}  // namespace

bool PlacedBitmapPng(const ModuleList* modules, const std::vector<uint8_t>& file, uint64_t max_pixels,
                     std::string* png, std::string* why) {
    if (file.size() >= ((size_t)1 << 31)) return *why = "the bitmap is larger than 2 GB", false;
    MemoryFile memory(file);
    if (!memory.added) return *why = "out of memory", false;
    FileInfoRecord info;
    const Module* module = QueryMemoryFile(modules, memory.name, &info, why);
    if (module == nullptr) return false;
    if (info.Width <= 0 || info.Height <= 0) return *why = "the bitmap has no pixels", false;
    if (!WithinPixelLimit(max_pixels, (uint64_t)info.Width, (uint64_t)info.Height, why)) return false;

    const int fd = memfd_create("wpg-placed-bitmap", MFD_CLOEXEC);
    if (fd < 0) return *why = "cannot make a memory file for its PNG", false;
    bool ok;
    {
        BufferedWriter writer(fd);
        BitmapJob job;
        job.writer = &writer;
        job.width = info.Width;
        job.height = info.Height;
        job.depth = info.BitsPerPixel;
        memset(&job.target, 0, sizeof job.target);
        job.target.descriptor.Width = info.Width;
        job.target.descriptor.Height = info.Height;
        job.target.descriptor.BitsPerPixel = info.BitsPerPixel;
        LoadRequest request;
        memset(&request, 0, sizeof request);
        request.FileName = memory.name.c_str();
        request.Bitmap = &job.target.descriptor;
        request.RowCallback = TakeBitmapRow;
        request.CallbackContext = (HostValue)&job;
        request.ReadBufferSize = 1 << 16;
        const int32_t result = module->load(&request);
        ok = result == RESULT_SUCCESS && job.started && job.rows == job.height && job.png.End() && writer.Flush();
        if (!ok) {
            writer.Wait();
            *why = !job.failure.empty() ? job.failure
                   : result != RESULT_SUCCESS
                       ? DescribeLoadResult(result, job.target.descriptor.RowLayout == ROW_LAYOUT_TOP_FIRST, job.depth) +
                             " (result " + std::to_string(result) + ")"
                       : "the bitmap delivered " + std::to_string(job.rows) + " of " + std::to_string(job.height) + " rows";
        }
    }
    if (ok && !ReadBack(fd, png)) {
        ok = false;
        *why = "cannot read its PNG back";
    }
    close(fd);
    return ok;
}
