// WPG to PNG as wpg decode makes it, on arbitrary bytes: fltLoad through the test kernel, each
// delivered row into the PNG writer, and into the PPM expansion. The last byte chooses the
// threads that compress, the size of the writer's buffers with the compressor's strip size,
// and the load's ReadBufferSize. Every PNG written must read back through libpng (every
// chunk's CRC checked) at the file's size and depth, pixel for pixel the PPM's colors; and the
// bytes must be those of the same image written on one thread.
#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wpgfilter/exports.h"
#include "wpgfilter/result_codes.h"
#include "fuzz/harness.h"
#include "hosts/wpg/io/buffered_writer.h"
#include "hosts/wpg/image/netpbm_out.h"
#include "hosts/wpg/image/png_out.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/testkernel/test_kernel.h"

namespace {

// Images past this many pixels are not written, so that an input costs milliseconds at most;
// the small strips below give such images many strips.
const uint64_t kMostPixels = 1u << 14;

// libdeflate's compressors are large and every input starts several: the blocks freed are kept
// for the next input, which spares the sanitizer's allocator a fresh mapping each time.
struct Recycled {
    std::mutex lock;
    void* blocks[16] = {};
    size_t sizes[16] = {};
};
Recycled recycled;
const size_t kBlockHeader = 16;  // the block's size in front of what libdeflate gets

void* RecycledAlloc(size_t size) {
    {
        std::lock_guard<std::mutex> hold(recycled.lock);
        for (int i = 0; i < 16; ++i) {
            if (recycled.blocks[i] != nullptr && recycled.sizes[i] == size) {
                void* block = recycled.blocks[i];
                recycled.blocks[i] = nullptr;
                return (uint8_t*)block + kBlockHeader;
            }
        }
    }
    uint8_t* block = (uint8_t*)malloc(size + kBlockHeader);
    if (block == nullptr) return nullptr;
    memcpy(block, &size, sizeof size);
    return block + kBlockHeader;
}

void RecycledFree(void* pointer) {
    if (pointer == nullptr) return;
    uint8_t* block = (uint8_t*)pointer - kBlockHeader;
    size_t size;
    memcpy(&size, block, sizeof size);
    {
        std::lock_guard<std::mutex> hold(recycled.lock);
        for (int i = 0; i < 16; ++i) {
            if (recycled.blocks[i] == nullptr) {
                recycled.blocks[i] = block;
                recycled.sizes[i] = size;
                return;
            }
        }
    }
    free(block);
}

// An output in memory, as a file descriptor for the writer.
struct MemoryOutput {
    int fd = -1;
    MemoryOutput() {
        fd = memfd_create("png_out", 0);
        WPG_REQUIRE(fd >= 0);
    }
    ~MemoryOutput() { close(fd); }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes((size_t)lseek(fd, 0, SEEK_END));
        WPG_REQUIRE(pread(fd, bytes.data(), bytes.size(), 0) == (ssize_t)bytes.size());
        return bytes;
    }
};

// One PNG being written: its file, writer and PNG writer.
struct Written {
    explicit Written(size_t capacity) : writer(file.fd, capacity) {}
    MemoryOutput file;
    BufferedWriter writer;
    PngOutput png;
};

// The writer's buffers: the tool's own size, and sizes that make it hand buffers to its
// thread many times an image; beside each, the compressor's strips: its own size (one strip
// for these images), and sizes that give many strips, down to one row each.
const size_t kWriterBuffers[] = {1 << 18, 1 << 12, 1 << 9, 1 << 16};
const size_t kStripBytes[] = {0, 4096, 1, 300};

struct Decode {
    int32_t width = 0, height = 0, depth = 0;
    size_t stride = 0;
    int threads = 1;
    size_t strip_bytes = 0;
    uint8_t colors[256][3];
    int32_t color_count = 0;
    BitmapDescriptor* target = nullptr;
    std::unique_ptr<Written> png, single;  // on the chosen threads; on one, when that is more
    std::vector<uint8_t> rows;             // as delivered, stride bytes each
    int32_t delivered = 0;
    bool started = false, failed = false;
};
Decode* decode = nullptr;

// The colors as wpg decode takes them: the file's color map, or grays when it has none.
void TakePalette(Decode* d) {
    memset(d->colors, 0, sizeof d->colors);
    int32_t count = d->target->ColorCount;
    if (count > 256) count = 256;
    const std::vector<uint8_t>& entries = testkernel::LastPalette();
    if (count > 0) {
        for (int32_t i = 0; i < count && 4 * (size_t)i + 3 <= entries.size(); ++i) {
            d->colors[i][0] = entries[4 * i + PALETTE_RED];
            d->colors[i][1] = entries[4 * i + PALETTE_GREEN];
            d->colors[i][2] = entries[4 * i + PALETTE_BLUE];
        }
        d->color_count = count;
        return;
    }
    const int32_t levels = 1 << d->depth;
    for (int32_t i = 0; i < levels; ++i) {
        d->colors[i][0] = d->colors[i][1] = d->colors[i][2] = (uint8_t)(i * 255 / (levels - 1));
    }
    d->color_count = levels;
}

bool StartPng(Decode* d, Written* written, int threads) {
    PngPicture picture;
    picture.width = d->width;
    picture.height = d->height;
    picture.depth = d->depth;
    picture.colors = d->colors;
    picture.color_count = d->color_count;
    picture.x_dpi = d->target->XResolution;
    picture.y_dpi = d->target->YResolution;
    picture.threads = threads;
    picture.strip_bytes = d->strip_bytes;
    return written->png.Start(&written->writer, picture);
}

int32_t WPG_CALL TakeRow(HostValue, BitmapDescriptor*, const uint8_t* row, int32_t, int32_t row_index,
                         int32_t, HostValue) {
    Decode* d = decode;
    if (!d->started) {
        d->started = true;
        TakePalette(d);
        if (!StartPng(d, d->png.get(), d->threads) || (d->single && !StartPng(d, d->single.get(), 1))) {
            d->failed = true;
            return 0;
        }
    }
    WPG_REQUIRE(row_index == d->delivered && row_index < d->height);
    d->rows.insert(d->rows.end(), row, row + d->stride);
    d->delivered++;
    if (!d->png->png.Row(row) || (d->single && !d->single->png.Row(row))) {
        d->failed = true;
        return 0;
    }
    return 1;
}

// libpng's reading of a PNG in memory, stopping at the first error or warning.
struct Reading {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    std::string error;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
    Reading* r = (Reading*)png_get_io_ptr(png);
    if (r->at + length > r->bytes->size()) png_error(png, "the PNG ends early");
    memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
}

void ReadFailed(png_structp png, png_const_charp message) {
    ((Reading*)png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

// The PNG's rows as RGB, or false with reading->error; width, height and depth as its IHDR says.
bool ReadBack(Reading* reading, uint32_t* width, uint32_t* height, int* depth, std::vector<uint8_t>* rgb) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reading, ReadFailed, ReadFailed);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, reading, ReadBytes);
        png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
        png_read_info(png, info);
        *width = png_get_image_width(png, info);
        *height = png_get_image_height(png, info);
        *depth = png_get_bit_depth(png, info);
        if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) png_error(png, "not a palette PNG");
        png_set_palette_to_rgb(png);
        png_read_update_info(png, info);
        const size_t row_bytes = (size_t)*width * 3;
        rgb->resize(row_bytes * *height);
        for (uint32_t y = 0; y < *height; ++y) png_read_row(png, rgb->data() + y * row_bytes, nullptr);
        png_read_end(png, nullptr);
        ok = reading->at == reading->bytes->size();
        if (!ok) reading->error = "bytes after IEND";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool recycling = (libdeflate_set_memory_allocator(RecycledAlloc, RecycledFree), true);
    (void)recycling;
    wpgfuzz::Run run([] { decode = nullptr; });
    wpgfuzz::Tail tail(data, size);
    const uint8_t choice = tail.Byte();
    testkernel::PutFile("in.wpg", tail.data, tail.size);

    // What wpg decode asks fltInfo first.
    FileInfoRecord info{};
    {
        InfoRequest request{};
        request.FileHandle = testkernel::OpenForHost("in.wpg");
        request.FileInfo = &info;
        const int32_t result = fltInfo(&request);
        testkernel::CloseForHost(request.FileHandle);
        if (result != RESULT_SUCCESS || info.Width <= 0 || info.Height <= 0) return 0;
        if ((uint64_t)info.Width * (uint64_t)info.Height > kMostPixels) return 0;
    }

    Decode d;
    decode = &d;
    d.width = info.Width;
    d.height = info.Height;
    d.depth = info.BitsPerPixel;
    d.stride = (size_t)WpgStride(d.width, d.depth);
    d.threads = 1 + (choice & 3);
    const size_t capacity = kWriterBuffers[(choice >> 2) & 3];
    d.strip_bytes = kStripBytes[(choice >> 2) & 3];
    d.png.reset(new Written(capacity));
    if (d.threads > 1) d.single.reset(new Written(capacity));
    BitmapDescriptor target;
    memset(&target, 0, sizeof target);
    target.Width = d.width;
    target.Height = d.height;
    target.BitsPerPixel = d.depth;
    d.target = &target;

    LoadRequest request;
    memset(&request, 0, sizeof request);
    request.FileName = "in.wpg";
    request.Bitmap = &target;
    request.RowCallback = TakeRow;
    request.ReadBufferSize = (choice & 0x10) ? 1 + (choice >> 5) * 97 : 1 << 16;
    const int32_t result = fltLoad(&request);
    wpgfuzz::RequireReleased("fltLoad");
    wpgfuzz::Note("png_out: %d x %d x %d, %d threads: result %d, %d rows", d.width, d.height, d.depth,
                  d.threads, result, d.delivered);
    WPG_REQUIRE(!d.failed);
    if (result != RESULT_SUCCESS) return 0;
    WPG_REQUIRE(d.started && d.delivered == d.height);
    WPG_REQUIRE(d.png->png.End() && d.png->writer.Flush());
    if (d.single) WPG_REQUIRE(d.single->png.End() && d.single->writer.Flush());

    const std::vector<uint8_t> bytes = d.png->file.Bytes();
    if (d.single) WPG_REQUIRE(bytes == d.single->file.Bytes());
    Reading reading;
    reading.bytes = &bytes;
    uint32_t width = 0, height = 0;
    int depth = 0;
    std::vector<uint8_t> rgb;
    const bool read = ReadBack(&reading, &width, &height, &depth, &rgb);
    wpgfuzz::Note("png_out: %zu bytes of PNG, read back: %s", bytes.size(), read ? "yes" : reading.error.c_str());
    WPG_REQUIRE(read);
    WPG_REQUIRE(width == (uint32_t)d.width && height == (uint32_t)d.height && depth == d.depth);

    // Pixel for pixel the PPM of the same rows.
    PixelExpander expander;
    std::string why;
    WPG_REQUIRE(expander.Start(NETPBM_PPM, d.width, d.depth, d.colors, d.color_count, &why));
    WPG_REQUIRE(expander.RowBytes() == (size_t)d.width * 3);
    std::vector<uint8_t> ppm(expander.RowBytes() + PixelExpander::kSlack);
    for (int32_t y = 0; y < d.height; ++y) {
        expander.Expand(d.rows.data() + (size_t)y * d.stride, ppm.data());
        WPG_REQUIRE(memcmp(ppm.data(), rgb.data() + (size_t)y * expander.RowBytes(), expander.RowBytes()) == 0);
    }
    return 0;
}
