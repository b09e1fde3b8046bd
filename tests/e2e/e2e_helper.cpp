// Test helper for the wpg end-to-end tests: writes PNG test images of every kind, compares two
// images pixel for pixel (alpha composited onto white, as wpg does), and describes a PNG.
//
//   e2e_helper make KIND WIDTH HEIGHT OUT.png [DPI] [interlace]
//   e2e_helper same A B          (PNG or netpbm P4/P5/P6; exit 0 when every pixel agrees)
//   e2e_helper describe A.png    prints "WIDTHxHEIGHT depth D type T colors N phys X Y"
//   e2e_helper cut FILE BYTES    truncates FILE to BYTES bytes
//   e2e_helper wpg W H DEPTH OUT a WPG file of W x H at DEPTH whose first row is one run and
//                                every later row repeats it: a few KB whatever it declares
//   e2e_helper png-size FILE W H  rewrites a PNG's IHDR to declare W x H (its rows stay)
//   e2e_helper palette BITS ENTRIES SET USED W H OUT.png [interlace]
//                                a palette PNG at BITS whose PLTE has ENTRIES entries, entry i
//                                (i, i, 255 - i) unless SET (I=RRGGBB,... or -) gives it; pixel
//                                (x, y) is entry USED[(x + y) % count] (USED: I,I,...)
//   e2e_helper overlong gray|rgb|pal W H MIB OUT.png [interlace]
//                                an 8-bit PNG of 4 colors whose zlib stream goes on for MIB MiB
//                                of zeros after its last row: about 1 KB a MiB
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Kind {
    const char* name;
    int color_type;
    int bit_depth;
    int colors;  // distinct colors the pattern uses
};

// bw: only black and white; wb: a palette with white first.
const Kind kKinds[] = {
    {"pal1", PNG_COLOR_TYPE_PALETTE, 1, 2},   {"bw1", PNG_COLOR_TYPE_PALETTE, 1, 2},
    {"wb1", PNG_COLOR_TYPE_PALETTE, 1, 2},    {"pal2", PNG_COLOR_TYPE_PALETTE, 2, 4},
    {"pal4", PNG_COLOR_TYPE_PALETTE, 4, 16},  {"pal4few", PNG_COLOR_TYPE_PALETTE, 4, 5},
    {"pal8", PNG_COLOR_TYPE_PALETTE, 8, 256}, {"pal8few", PNG_COLOR_TYPE_PALETTE, 8, 12},
    {"palalpha", PNG_COLOR_TYPE_PALETTE, 8, 8},
    {"gray1", PNG_COLOR_TYPE_GRAY, 1, 2},     {"gray2", PNG_COLOR_TYPE_GRAY, 2, 4},
    {"gray4", PNG_COLOR_TYPE_GRAY, 4, 16},    {"gray8", PNG_COLOR_TYPE_GRAY, 8, 256},
    {"gray8few", PNG_COLOR_TYPE_GRAY, 8, 9},  {"graybw", PNG_COLOR_TYPE_GRAY, 8, 2},
    {"gray16", PNG_COLOR_TYPE_GRAY, 16, 40},  {"grayalpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 6},
    {"rgbbw", PNG_COLOR_TYPE_RGB, 8, 2},      {"rgb2", PNG_COLOR_TYPE_RGB, 8, 2},
    {"rgb16", PNG_COLOR_TYPE_RGB, 8, 16},     {"rgb200", PNG_COLOR_TYPE_RGB, 8, 200},
    {"rgb256", PNG_COLOR_TYPE_RGB, 8, 256},   {"rgb300", PNG_COLOR_TYPE_RGB, 8, 300},
    {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, 10},
};

// Color number c of a kind, as red, green, blue.
void ColorOf(const Kind& kind, int c, uint8_t rgb[3]) {
    const std::string name = kind.name;
    if (name == "bw1" || name == "graybw" || name == "rgbbw" || name == "gray1") {
        rgb[0] = rgb[1] = rgb[2] = c ? 255 : 0;
    } else if (name == "wb1") {
        rgb[0] = rgb[1] = rgb[2] = c ? 0 : 255;
    } else if (kind.color_type == PNG_COLOR_TYPE_GRAY || kind.color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        int levels = kind.color_type == PNG_COLOR_TYPE_GRAY && kind.bit_depth < 8 ? (1 << kind.bit_depth) : kind.colors;
        rgb[0] = rgb[1] = rgb[2] = (uint8_t)(c * 255 / (levels - 1));
    } else {
        rgb[0] = (uint8_t)(c * 37 + 11);
        rgb[1] = (uint8_t)(c * 91 + 3);
        rgb[2] = (uint8_t)(255 - c * 7);
        if (c >= 256) rgb[2] = (uint8_t)(c * 13);
    }
}

int PatternAt(const Kind& kind, int x, int y) { return (x / 3 + y * 5 + (x * y) / 7) % kind.colors; }

// A helper that cannot write its fixture has nothing to hand back: it stops at once.
void StopWriting(png_structp, png_const_charp message) {
    fprintf(stderr, "cannot write the PNG: %s\n", message);
    exit(2);
}

// Opens path and starts a PNG of that header on it; nullptr when the file cannot be made.
png_structp StartPng(const char* path, int width, int height, int bits, int color_type, bool interlace,
                     FILE** file, png_infop* info) {
    *file = fopen(path, "wb");
    if (*file == nullptr) return nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopWriting, nullptr);
    *info = png_create_info_struct(png);
    png_init_io(png, *file);
    png_set_IHDR(png, *info, width, height, bits, color_type, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    return png;
}

int Make(const std::string& kind_name, int width, int height, const char* path, int dpi, bool interlace) {
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
        if (kind_name == k.name) kind = &k;
    }
    if (kind == nullptr) {
        fprintf(stderr, "unknown kind %s\n", kind_name.c_str());
        return 2;
    }
    FILE* file = nullptr;
    png_infop info = nullptr;
    png_structp png = StartPng(path, width, height, kind->bit_depth, kind->color_type, interlace, &file, &info);
    if (png == nullptr) return 2;
    if (kind->color_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        png_byte alpha[256];
        for (int c = 0; c < kind->colors; ++c) {
            uint8_t rgb[3];
            ColorOf(*kind, c, rgb);
            if (std::string(kind->name) == "pal1") {
                rgb[0] = c ? 200 : 10;
                rgb[1] = 40;
                rgb[2] = c ? 30 : 220;
            }
            palette[c].red = rgb[0];
            palette[c].green = rgb[1];
            palette[c].blue = rgb[2];
            alpha[c] = (png_byte)(255 - c * 30);
        }
        png_set_PLTE(png, info, palette, kind->colors);
        if (std::string(kind->name) == "palalpha") png_set_tRNS(png, info, alpha, kind->colors, nullptr);
    }
    if (dpi > 0) {
        png_uint_32 ppm = (png_uint_32)(dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    if (kind->bit_depth == 16) png_set_swap(png);  // rows below are little-endian samples
    const int channels = kind->color_type == PNG_COLOR_TYPE_RGB ? 3
                       : kind->color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : kind->color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const size_t row_bytes = ((size_t)width * channels * kind->bit_depth + 7) / 8;
    std::vector<uint8_t> row(row_bytes);
    const int passes = interlace ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            memset(row.data(), 0, row.size());
            for (int x = 0; x < width; ++x) {
                int c = PatternAt(*kind, x, y);
                uint8_t rgb[3];
                ColorOf(*kind, c, rgb);
                switch (kind->color_type) {
                    case PNG_COLOR_TYPE_PALETTE:
                    case PNG_COLOR_TYPE_GRAY:
                        if (kind->bit_depth == 16) {
                            row[2 * x] = rgb[0];  // low byte: the strip to 8 bits keeps the high one
                            row[2 * x + 1] = rgb[0];
                        } else {
                            int value = kind->color_type == PNG_COLOR_TYPE_PALETTE ? c
                                                                                    : rgb[0] >> (8 - kind->bit_depth);
                            int per_byte = 8 / kind->bit_depth;
                            int shift = 8 - kind->bit_depth * (x % per_byte + 1);
                            row[x / per_byte] |= (uint8_t)(value << shift);
                        }
                        break;
                    case PNG_COLOR_TYPE_GRAY_ALPHA:
                        row[2 * x] = rgb[0];
                        row[2 * x + 1] = (uint8_t)(x % 4 == 0 ? 128 : 255);
                        break;
                    case PNG_COLOR_TYPE_RGB:
                        memcpy(&row[3 * x], rgb, 3);
                        break;
                    default:
                        memcpy(&row[4 * x], rgb, 3);
                        row[4 * x + 3] = (uint8_t)(y % 3 == 0 ? 0 : y % 3 == 1 ? 100 : 255);
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0 ? 0 : 2;
}

uint8_t OverWhite(uint8_t value, uint8_t alpha) {
    return (uint8_t)((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Reads a PNG or binary netpbm file as RGB, alpha composited onto white.
bool ReadRgb(const char* path, int* width, int* height, std::vector<uint8_t>* rgb) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    char magic[3] = {0};
    if (fread(magic, 1, 2, file) != 2) return false;
    if (magic[0] == 'P' && (magic[1] == '4' || magic[1] == '5' || magic[1] == '6')) {
        int maxval = 1;
        if (fscanf(file, "%d %d", width, height) != 2) return false;
        if (magic[1] != '4' && fscanf(file, "%d", &maxval) != 1) return false;
        fgetc(file);
        rgb->resize((size_t)*width * *height * 3);
        for (int y = 0; y < *height; ++y) {
            if (magic[1] == '4') {
                std::vector<uint8_t> bits((size_t)(*width + 7) / 8);
                if (fread(bits.data(), 1, bits.size(), file) != bits.size()) return false;
                for (int x = 0; x < *width; ++x) {
                    uint8_t v = (bits[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                    memset(&(*rgb)[((size_t)y * *width + x) * 3], v, 3);
                }
            } else {
                size_t channels = magic[1] == '5' ? 1 : 3;
                std::vector<uint8_t> line((size_t)*width * channels);
                if (fread(line.data(), 1, line.size(), file) != line.size()) return false;
                for (int x = 0; x < *width; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        (*rgb)[((size_t)y * *width + x) * 3 + c] = line[x * channels + (channels == 1 ? 0 : c)];
                    }
                }
            }
        }
        fclose(file);
        return true;
    }
    rewind(file);
    // The classic reader, so 16-bit samples keep their high byte as wpg does (the simplified
    // reader would treat them as linear light).
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *width = (int)png_get_image_width(png, info);
    *height = (int)png_get_image_height(png, info);
    std::vector<uint8_t> rgba((size_t)*width * *height * 4);
    std::vector<png_bytep> rows(*height);
    for (int y = 0; y < *height; ++y) rows[y] = rgba.data() + (size_t)y * *width * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    rgb->resize((size_t)*width * *height * 3);
    for (size_t i = 0; i < (size_t)*width * *height; ++i) {
        for (int c = 0; c < 3; ++c) (*rgb)[i * 3 + c] = OverWhite(rgba[i * 4 + c], rgba[i * 4 + 3]);
    }
    return true;
}

int Same(const char* a, const char* b) {
    int wa, ha, wb, hb;
    std::vector<uint8_t> pa, pb;
    if (!ReadRgb(a, &wa, &ha, &pa)) return fprintf(stderr, "cannot read %s\n", a), 2;
    if (!ReadRgb(b, &wb, &hb, &pb)) return fprintf(stderr, "cannot read %s\n", b), 2;
    if (wa != wb || ha != hb) {
        fprintf(stderr, "%s is %dx%d, %s is %dx%d\n", a, wa, ha, b, wb, hb);
        return 1;
    }
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < pa.size() / 3; ++i) {
        if (memcmp(&pa[i * 3], &pb[i * 3], 3) != 0 && differ++ == 0) first = i;
    }
    if (differ > 0) {
        fprintf(stderr, "%zu pixels differ; first at %zu,%zu: %02x%02x%02x against %02x%02x%02x\n", differ,
                first % wa, first / wa, pa[first * 3], pa[first * 3 + 1], pa[first * 3 + 2], pb[first * 3],
                pb[first * 3 + 1], pb[first * 3 + 2]);
        return 1;
    }
    return 0;
}

int Describe(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return 2;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) return 2;
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int colors = 0;
    png_get_PLTE(png, info, &palette, &colors);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    png_get_pHYs(png, info, &x, &y, &unit);
    printf("%ux%u depth %d type %d colors %d phys %u %u\n", png_get_image_width(png, info),
           png_get_image_height(png, info), png_get_bit_depth(png, info), png_get_color_type(png, info),
           colors, x, y);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return 0;
}

// The bytes of a WPG file, little-endian.
struct Bytes {
    std::vector<uint8_t> data;
    void Put(std::initializer_list<int> bytes) {
        for (int b : bytes) data.push_back((uint8_t)b);
    }
    void Word(unsigned value) { Put({(int)(value & 0xFF), (int)(value >> 8 & 0xFF)}); }
};

// Packets (first byte): a run of up to 127 copies, a repeat-row packet of up to 255 more rows.
const int kRunPacket = 0x80, kMaxRun = 127, kRepeatRow = 0x00, kMaxRepeat = 255;

int MakeWpg(unsigned width, unsigned height, unsigned depth, const char* path) {
    if (width < 1 || width > 0xFFFF || height < 1 || height > 0xFFFF || (depth != 1 && depth != 4 && depth != 8)) {
        fprintf(stderr, "wpg: W and H from 1 to 65535, DEPTH 1, 4 or 8\n");
        return 2;
    }
    Bytes file;
    file.Put({0xFF, 'W', 'P', 'C', 0x10, 0, 0, 0, 0x01, 0x16, 0x01, 0, 0, 0, 0, 0});  // header
    file.Put({0x0F, 6, 1, 0});                                                    // start record
    file.Word(width);
    file.Word(height);
    const unsigned colors = 1u << depth;
    if (depth == 8) {
        file.Put({0x0E, 0xFF, 0x04, 0x03});  // color map, medium length form: 772 bytes
    } else {
        file.Put({0x0E, (int)(4 + 3 * colors)});
    }
    file.Word(0);
    file.Word(colors);
    for (unsigned c = 0; c < colors; ++c) file.Put({(int)(c * 255 / (colors - 1)), 0x40, (int)(255 - c * 255 / (colors - 1))});
    file.Put({0x0B, 0xFF, 0x00, 0x80, 0x00, 0x00});  // bitmap record; readers ignore its length
    file.Word(width);
    file.Word(height);
    file.Word(depth);
    file.Word(96);
    file.Word(96);
    const unsigned stride = depth == 1 ? (width + 7) / 8 : depth == 4 ? (width + 1) / 2 : width;
    for (unsigned left = stride; left > 0;) {
        unsigned run = left < (unsigned)kMaxRun ? left : (unsigned)kMaxRun;
        file.Put({kRunPacket | (int)run, 0x11});
        left -= run;
    }
    for (unsigned left = height - 1; left > 0;) {  // each packet gives its row and n more
        unsigned rows = left < (unsigned)kMaxRepeat + 1 ? left : (unsigned)kMaxRepeat + 1;
        file.Put({kRepeatRow, (int)rows - 1});
        left -= rows;
    }
    file.Put({0x10, 0x00});  // end record
    FILE* out = fopen(path, "wb");
    if (out == nullptr) return 2;
    const bool wrote = fwrite(file.data.data(), 1, file.data.size(), out) == file.data.size();
    return fclose(out) == 0 && wrote ? 0 : 2;
}

uint32_t Crc32(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// IHDR is the first chunk: length at 8, type at 12, width at 16, height at 20, CRC at 29.
int SetPngSize(const char* path, uint32_t width, uint32_t height) {
    FILE* file = fopen(path, "r+b");
    if (file == nullptr) return 2;
    uint8_t head[33];
    if (fread(head, 1, sizeof head, file) != sizeof head || memcmp(head + 12, "IHDR", 4) != 0) return 2;
    for (int i = 0; i < 4; ++i) {
        head[16 + i] = (uint8_t)(width >> (24 - 8 * i));
        head[20 + i] = (uint8_t)(height >> (24 - 8 * i));
    }
    const uint32_t crc = Crc32(head + 12, 17);
    for (int i = 0; i < 4; ++i) head[29 + i] = (uint8_t)(crc >> (24 - 8 * i));
    rewind(file);
    const bool wrote = fwrite(head, 1, sizeof head, file) == sizeof head;
    return fclose(file) == 0 && wrote ? 0 : 2;
}

std::vector<unsigned long> Numbers(const std::string& list, int base) {
    std::vector<unsigned long> numbers;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find_first_of(",=", at);
        if (end == std::string::npos) end = list.size();
        numbers.push_back(strtoul(list.substr(at, end - at).c_str(), nullptr, at == 0 || list[at - 1] == ',' ? 10 : base));
        at = end + 1;
    }
    return numbers;
}

int MakePalette(int bits, int entries, const std::string& set, const std::string& used_list, int width,
                int height, const char* path, bool interlace) {
    std::vector<unsigned long> used = Numbers(used_list, 10);
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || entries < 1 || entries > (1 << bits) || used.empty()) {
        fprintf(stderr, "palette: BITS 1, 2, 4 or 8, ENTRIES from 1 to 2^BITS, USED not empty\n");
        return 2;
    }
    png_color palette[256];
    for (int i = 0; i < entries; ++i) palette[i] = {(png_byte)i, (png_byte)i, (png_byte)(255 - i)};
    if (set != "-") {
        std::vector<unsigned long> pairs = Numbers(set, 16);  // index, then its color
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i] >= (unsigned long)entries) return fprintf(stderr, "palette: SET past ENTRIES\n"), 2;
            palette[pairs[i]] = {(png_byte)(pairs[i + 1] >> 16), (png_byte)(pairs[i + 1] >> 8), (png_byte)pairs[i + 1]};
        }
    }
    FILE* file = nullptr;
    png_infop info = nullptr;
    png_structp png = StartPng(path, width, height, bits, PNG_COLOR_TYPE_PALETTE, interlace, &file, &info);
    if (png == nullptr) return 2;
    png_set_PLTE(png, info, palette, entries);
    png_set_check_for_invalid_index(png, 0);  // indices past the PLTE are what some tests want
    png_write_info(png, info);
    png_set_packing(png);  // rows below hold a byte per pixel
    std::vector<uint8_t> row((size_t)width);
    const int passes = interlace ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) row[x] = (uint8_t)used[(size_t)(x + y) % used.size()];
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0 ? 0 : 2;
}

// Deflates in through z with a full flush, which resets the compressor: the same input after a
// full flush gives the same bytes, so a MiB of zeros deflated once can be repeated.
std::vector<uint8_t> DeflateFlushed(z_stream* z, const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(deflateBound(z, in.size()) + 64);
    z->next_in = (Bytef*)in.data();
    z->avail_in = (uInt)in.size();
    z->next_out = out.data();
    z->avail_out = (uInt)out.size();
    deflate(z, Z_FULL_FLUSH);
    out.resize(out.size() - z->avail_out);
    return out;
}

void PutChunk(FILE* file, const char* type, const std::vector<uint8_t>& data) {
    const uint8_t length[4] = {(uint8_t)(data.size() >> 24), (uint8_t)(data.size() >> 16),
                               (uint8_t)(data.size() >> 8), (uint8_t)data.size()};
    fwrite(length, 1, 4, file);
    fwrite(type, 1, 4, file);
    if (!data.empty()) fwrite(data.data(), 1, data.size(), file);
    uLong crc = crc32(crc32(0, (const Bytef*)type, 4), data.data(), (uInt)data.size());
    const uint8_t crc_bytes[4] = {(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8), (uint8_t)crc};
    fwrite(crc_bytes, 1, 4, file);
}

// Pixel (x, y) is color (x + 2y) % 4: gray levels, RGB colors or palette entries.
int MakeOverlong(const std::string& type, uint32_t width, uint32_t height, uint32_t extra_mib, const char* path,
                 bool interlace) {
    const int color_type = type == "gray" ? 0 : type == "rgb" ? 2 : type == "pal" ? 3 : -1;
    if (color_type < 0 || width == 0 || height == 0) return fprintf(stderr, "overlong: gray, rgb or pal\n"), 2;
    std::vector<uint8_t> rows;
    for (int pass = 0; pass < (interlace ? 7 : 1); ++pass) {
        const uint32_t columns = interlace ? PNG_PASS_COLS(width, pass) : width;
        const uint32_t count = interlace ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0) continue;
        for (uint32_t r = 0; r < count; ++r) {
            const uint32_t y = interlace ? PNG_PASS_START_ROW(pass) + (r << PNG_PASS_ROW_SHIFT(pass)) : r;
            rows.push_back(0);  // filter: none
            for (uint32_t i = 0; i < columns; ++i) {
                const uint32_t x = interlace ? PNG_PASS_START_COL(pass) + (i << PNG_PASS_COL_SHIFT(pass)) : i;
                const uint8_t c = (uint8_t)((x + 2 * y) % 4);
                if (color_type == 0) rows.push_back((uint8_t)(c * 85));
                if (color_type == 2) rows.insert(rows.end(), {(uint8_t)(c * 85), (uint8_t)(255 - c * 85), 40});
                if (color_type == 3) rows.push_back(c);
            }
        }
    }
    z_stream z;
    memset(&z, 0, sizeof z);
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return 2;
    std::vector<uint8_t> idat = {0x78, 0xDA};  // zlib header: deflate, 32 KiB window, level 9
    const std::vector<uint8_t> start = DeflateFlushed(&z, rows);
    idat.insert(idat.end(), start.begin(), start.end());
    uLong adler = adler32(1, rows.data(), (uInt)rows.size());
    const std::vector<uint8_t> zeros((size_t)1 << 20, 0);
    const std::vector<uint8_t> unit = DeflateFlushed(&z, zeros);
    if (DeflateFlushed(&z, zeros) != unit) return fprintf(stderr, "overlong: a flushed MiB deflates differently\n"), 2;
    deflateEnd(&z);
    for (uint32_t i = 0; i < extra_mib; ++i) idat.insert(idat.end(), unit.begin(), unit.end());
    // Zeros leave the sum of bytes alone and add it to the sum of sums once a byte.
    const uLong a = adler & 0xFFFF, b = (adler >> 16) + (uLong)(((uint64_t)extra_mib << 20) % 65521) * a;
    adler = (b % 65521) << 16 | a;
    idat.insert(idat.end(), {0x03, 0x00});  // the last block: fixed codes, at once its end
    for (int shift = 24; shift >= 0; shift -= 8) idat.push_back((uint8_t)(adler >> shift));

    FILE* file = fopen(path, "wb");
    if (file == nullptr) return 2;
    fwrite("\x89PNG\r\n\x1a\n", 1, 8, file);
    std::vector<uint8_t> ihdr = {(uint8_t)(width >> 24), (uint8_t)(width >> 16), (uint8_t)(width >> 8), (uint8_t)width,
                                 (uint8_t)(height >> 24), (uint8_t)(height >> 16), (uint8_t)(height >> 8), (uint8_t)height,
                                 8, (uint8_t)color_type, 0, 0, (uint8_t)(interlace ? 1 : 0)};
    PutChunk(file, "IHDR", ihdr);
    if (color_type == 3) PutChunk(file, "PLTE", {0, 0, 255, 85, 0, 170, 170, 0, 85, 255, 0, 0});
    PutChunk(file, "IDAT", idat);
    PutChunk(file, "IEND", {});
    return fclose(file) == 0 ? 0 : 2;
}

}  // namespace

// Whether two renders agree within antialiasing: a pixel of A counts as different when no pixel
// of B within one pixel of it is within 48 of it on every channel (an edge a pixel over, or
// shaded otherwise, passes); prints the share of different pixels and passes at most share.
int Near(const char* a_path, const char* b_path, double share) {
    int aw, ah, bw, bh;
    std::vector<uint8_t> a, b;
    if (!ReadRgb(a_path, &aw, &ah, &a) || !ReadRgb(b_path, &bw, &bh, &b)) return fprintf(stderr, "cannot read\n"), 2;
    if (aw != bw || ah != bh) return fprintf(stderr, "%dx%d against %dx%d\n", aw, ah, bw, bh), 1;
    uint64_t different = 0;
    for (int y = 0; y < ah; ++y) {
        for (int x = 0; x < aw; ++x) {
            const uint8_t* p = &a[((size_t)y * aw + x) * 3];
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy) {
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= aw || qy >= ah) continue;
                    const uint8_t* q = &b[((size_t)qy * aw + qx) * 3];
                    matched = abs(p[0] - q[0]) <= 48 && abs(p[1] - q[1]) <= 48 && abs(p[2] - q[2]) <= 48;
                }
            }
            different += !matched;
        }
    }
    const double found = (double)different / ((double)aw * ah);
    printf("%.5f\n", found);
    return found <= share ? 0 : 1;
}

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc >= 6) {
        return Make(argv[2], atoi(argv[3]), atoi(argv[4]), argv[5], argc > 6 ? atoi(argv[6]) : 0,
                    argc > 7 && std::string(argv[7]) == "interlace");
    }
    if (command == "same" && argc == 4) return Same(argv[2], argv[3]);
    if (command == "near" && argc == 5) return Near(argv[2], argv[3], atof(argv[4]));
    if (command == "describe" && argc == 3) return Describe(argv[2]);
    if (command == "cut" && argc == 4) return truncate(argv[2], atol(argv[3])) == 0 ? 0 : 2;
    if (command == "wpg" && argc == 6) {
        return MakeWpg((unsigned)atoi(argv[2]), (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]), argv[5]);
    }
    if (command == "palette" && argc >= 9) {
        return MakePalette(atoi(argv[2]), atoi(argv[3]), argv[4], argv[5], atoi(argv[6]), atoi(argv[7]), argv[8],
                           argc > 9 && std::string(argv[9]) == "interlace");
    }
    if (command == "overlong" && argc >= 7) {
        return MakeOverlong(argv[2], (uint32_t)atol(argv[3]), (uint32_t)atol(argv[4]), (uint32_t)atol(argv[5]), argv[6],
                            argc > 7 && std::string(argv[7]) == "interlace");
    }
    if (command == "png-size" && argc == 5) return SetPngSize(argv[2], (uint32_t)atol(argv[3]), (uint32_t)atol(argv[4]));
    fprintf(stderr, "usage: e2e_helper make KIND W H OUT [DPI] [interlace] | same A B | near A B SHARE | describe A | cut F N |\n"
                    "                  wpg W H DEPTH OUT | png-size F W H |\n"
                    "                  palette BITS ENTRIES SET USED W H OUT [interlace] |\n"
                    "                  overlong gray|rgb|pal W H MIB OUT [interlace]\n");
    return 2;
}
