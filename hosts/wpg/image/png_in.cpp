#include "hosts/wpg/image/png_in.h"

#include <errno.h>
#include <setjmp.h>
#include <string.h>
#include <sys/stat.h>

#include <new>

#include "hosts/wpg/image/resolution.h"

namespace {

// Ancillary chunks libpng knows and the conversion never uses: skipped unread, so that none of
// them (compressed text, profiles, palettes of suggestions) costs memory, whatever it declares.
const char kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0sCAL\0sBIT\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
const int kSkippedChunkCount = 16;
// What libpng may still allocate for one chunk (PLTE and tRNS need under 1 KiB), and keep.
enum { CHUNK_MALLOC_MAX = 1 << 20, CHUNK_CACHE_MAX = 32 };

void PngFailure(png_structp png, png_const_charp message) {
    PngSource* source = (PngSource*)png_get_error_ptr(png);
    source->error = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng's reads: the bytes OpenPng looked at first, then the file.
void ReadFromFile(png_structp png, png_bytep data, png_size_t length) {
    PngSource* s = (PngSource*)png_get_io_ptr(png);
    while (length > 0 && s->head_read < sizeof s->head) {
        *data++ = s->head[s->head_read++];
        --length;
    }
    if (length > 0 && fread(data, 1, length, s->file) != length) {
        s->ended_early = true;
        png_error(png, "the file ends early");
    }
}

uint32_t Big32(const uint8_t* bytes) {
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

int SamplesPerPixel(int color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 0;  // libpng refuses it
    }
}

// Refuses, from IHDR's bytes alone, before libpng sees them, a size a WPG cannot hold.
bool CheckDeclaredSides(const PngSource& s, std::string* failure) {
    const uint32_t width = Big32(s.head + PNG_IHDR_WIDTH), height = Big32(s.head + PNG_IHDR_HEIGHT);
    if (width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) {
        *failure = std::to_string(width) + " x " + std::to_string(height) +
                   " pixels; a WPG bitmap holds at most 65535 x 65535";
        return false;
    }
    return true;
}

// Every libpng call below runs inside a function that holds its jump target and nothing with
// a destructor.
bool PngReadHead(PngSource* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, s, ReadFromFile);
    png_set_user_limits(s->png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_set_chunk_malloc_max(s->png, CHUNK_MALLOC_MAX);
    png_set_chunk_cache_max(s->png, CHUNK_CACHE_MAX);
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, (png_const_bytep)kSkippedChunks,
                                kSkippedChunkCount);
    png_read_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    s->color_type = png_get_color_type(s->png, s->info);
    s->bit_depth = png_get_bit_depth(s->png, s->info);
    s->interlaced = png_get_interlace_type(s->png, s->info) != PNG_INTERLACE_NONE;
    png_uint_32 x_ppu = 0, y_ppu = 0;
    int unit = 0;
    if (png_get_pHYs(s->png, s->info, &x_ppu, &y_ppu, &unit) && unit == PNG_RESOLUTION_METER) {
        s->x_dpi = PixelsPerMeterToDpi(x_ppu);
        s->y_dpi = PixelsPerMeterToDpi(y_ppu);
    }
    if (s->color_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colors = nullptr;
        int count = 0;
        png_get_PLTE(s->png, s->info, &colors, &count);
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        png_get_tRNS(s->png, s->info, &alpha, &alpha_count, nullptr);
        for (int i = 0; i < count; ++i) {
            uint8_t a = i < alpha_count && alpha != nullptr ? alpha[i] : 255;
            s->palette_alpha.push_back(a);
            s->palette.push_back((uint32_t)OverWhite(colors[i].red, a) << 16 |
                                 (uint32_t)OverWhite(colors[i].green, a) << 8 | OverWhite(colors[i].blue, a));
        }
        if (s->bit_depth < 8) png_set_packing(s->png);
    } else {
        if (s->bit_depth == 16) png_set_strip_16(s->png);
        if (s->color_type == PNG_COLOR_TYPE_GRAY && s->bit_depth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
        if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s->png);
    }
    // Interlaced rows come pass by pass (no interlace handling): ReadPasses places them.
    png_read_update_info(s->png, s->info);
    s->channels = png_get_channels(s->png, s->info);
    s->row_bytes = png_get_rowbytes(s->png, s->info);
    return true;
}

bool PngReadRow(PngSource* s, uint8_t* row) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_read_row(s->png, row, nullptr);
    return true;
}

}  // namespace

bool OpenPng(PngSource* s, const std::string& path, std::string* failure) {
    s->file = fopen(path.c_str(), "rb");
    if (s->file == nullptr) {
        *failure = std::string("cannot open the file: ") + strerror(errno);
        return false;
    }
    const size_t got = fread(s->head, 1, sizeof s->head, s->file);
    if (got < PNG_SIGNATURE_BYTES || png_sig_cmp(s->head, 0, PNG_SIGNATURE_BYTES) != 0) {
        *failure = "not a PNG file";
        return false;
    }
    // A head cut short is served as it is: libpng then finds the file ends early.
    s->head_read = sizeof s->head - got;
    memmove(s->head + s->head_read, s->head, got);
    struct stat status;
    s->file_size = fstat(fileno(s->file), &status) == 0 && S_ISREG(status.st_mode) ? (uint64_t)status.st_size : 0;
    if (got == sizeof s->head && memcmp(s->head + PNG_IHDR_TYPE, "IHDR", 4) == 0 &&
        !CheckDeclaredSides(*s, failure)) {
        return false;
    }
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, PngFailure, PngWarning);
    if (s->png != nullptr) s->info = png_create_info_struct(s->png);
    if (s->png == nullptr || s->info == nullptr) {
        *failure = "out of memory";
        return false;
    }
    if (!PngReadHead(s)) {
        *failure = s->ended_early ? "truncated PNG: the file ends early" : "damaged PNG: " + s->error;
        return false;
    }
    s->row.resize(s->row_bytes);
    return true;
}

bool HoldsDeclaredImage(const PngSource& s, std::string* failure) {
    if (s.file_size == 0) return true;  // a pipe: its size is not known
    const uint64_t bits = (uint64_t)s.width * s.height * (uint64_t)s.bit_depth *
                          (uint64_t)SamplesPerPixel(s.color_type);
    if (bits / 8 <= s.file_size * DEFLATE_MAX_RATIO) return true;
    *failure = "declares " + std::to_string(s.width) + " x " + std::to_string(s.height) +
               " pixels, more image data than its " + std::to_string(s.file_size) + " bytes can hold";
    return false;
}

std::string ReadFailure(const PngSource& s) {
    return s.ended_early ? "truncated PNG: the file ends early" : "damaged PNG row data: " + s.error;
}

const uint8_t* NextRow(PngSource* s) {
    if (s->next_row >= s->height) return nullptr;
    if (s->interlaced) {
        if (s->indices == nullptr) return nullptr;
        return s->indices.get() + (size_t)s->next_row++ * s->width;
    }
    if (!PngReadRow(s, s->row.data())) return nullptr;
    s->next_row++;
    return s->row.data();
}

bool ReadPasses(PngSource* s, PassRowVisitor visit, void* context) {
    for (int pass = 0; pass < 7; ++pass) {
        const uint32_t columns = PNG_PASS_COLS(s->width, pass), rows = PNG_PASS_ROWS(s->height, pass);
        if (columns == 0 || rows == 0) continue;  // libpng skips empty passes too
        for (uint32_t r = 0; r < rows; ++r) {
            if (!PngReadRow(s, s->row.data())) return false;
            const uint32_t y = PNG_PASS_START_ROW(pass) + (r << PNG_PASS_ROW_SHIFT(pass));
            if (!visit(context, s->row.data(), columns, y, PNG_PASS_START_COL(pass),
                       1u << PNG_PASS_COL_SHIFT(pass))) {
                return false;
            }
        }
    }
    return true;
}

bool AllocateIndices(PngSource* s, std::string* failure) {
    const size_t size = (size_t)s->width * (size_t)s->height;  // both at most 65535
    s->indices.reset(new (std::nothrow) uint8_t[size]);
    if (s->indices == nullptr) {
        *failure = "out of memory for the interlaced image's " + std::to_string(size >> 20) + " MiB";
        return false;
    }
    return true;
}
