// Writes the PNG seeds of the PNG fuzz targets under the folder given (fuzz_make_png_seeds
// fuzz/corpus/png_in): small images of every color type and bit depth PNG allows, plain and
// interlaced, between them carrying every ancillary chunk (and one chunk of nobody's), written
// through libpng; then image data that goes on past the last row, and the chunks libpng warns
// about. Run once by hand; the seeds are kept in the repository.
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Odd sizes, so that every interlace pass is partial and rows end inside a byte.
const uint32_t kWidth = 13, kHeight = 7;

struct Format {
    int color_type;
    int bit_depth;
    const char* name;
};

const Format kFormats[] = {
    {PNG_COLOR_TYPE_GRAY, 1, "gray1"},         {PNG_COLOR_TYPE_GRAY, 2, "gray2"},
    {PNG_COLOR_TYPE_GRAY, 4, "gray4"},         {PNG_COLOR_TYPE_GRAY, 8, "gray8"},
    {PNG_COLOR_TYPE_GRAY, 16, "gray16"},       {PNG_COLOR_TYPE_RGB, 8, "rgb8"},
    {PNG_COLOR_TYPE_RGB, 16, "rgb16"},         {PNG_COLOR_TYPE_PALETTE, 1, "palette1"},
    {PNG_COLOR_TYPE_PALETTE, 2, "palette2"},   {PNG_COLOR_TYPE_PALETTE, 4, "palette4"},
    {PNG_COLOR_TYPE_PALETTE, 8, "palette8"},   {PNG_COLOR_TYPE_GRAY_ALPHA, 8, "gray_alpha8"},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16, "gray_alpha16"}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, "rgba8"},
    {PNG_COLOR_TYPE_RGB_ALPHA, 16, "rgba16"},
};

// The ancillary chunks, each set on the seeds whose bit in the mask is on.
enum Chunk : unsigned {
    PHYS = 1u << 0, PHYS_NO_UNIT = 1u << 1, GAMA = 1u << 2, CHRM = 1u << 3, SRGB = 1u << 4,
    ICCP = 1u << 5, SBIT = 1u << 6, BKGD = 1u << 7, HIST = 1u << 8, TRNS = 1u << 9,
    OFFS = 1u << 10, PCAL = 1u << 11, SCAL = 1u << 12, TIME = 1u << 13, TEXT = 1u << 14,
    ZTXT = 1u << 15, ITXT = 1u << 16, SPLT = 1u << 17, EXIF = 1u << 18, PRIVATE = 1u << 19,
    EVERY = (1u << 20) - 1,
};

void Collect(png_structp png, png_bytep data, png_size_t length) {
    Bytes* out = (Bytes*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

int Channels(int color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// Sample s of pixel (x, y): a pattern that uses the whole range of the depth.
uint32_t Sample(const Format& f, uint32_t x, uint32_t y, int s) {
    const uint32_t top = (1u << f.bit_depth) - 1;
    if (f.color_type == PNG_COLOR_TYPE_PALETTE) return (x + 3 * y) % (top + 1);
    return ((x * 37 + y * 91 + (uint32_t)s * 53) * (top / 15 + 1)) & top;
}

Bytes Row(const Format& f, uint32_t y) {
    const int channels = Channels(f.color_type);
    Bytes row((kWidth * channels * f.bit_depth + 7) / 8, 0);
    for (uint32_t x = 0; x < kWidth; ++x) {
        for (int s = 0; s < channels; ++s) {
            const uint32_t value = Sample(f, x, y, s);
            const uint32_t at = (x * channels + s) * f.bit_depth;  // bit position
            if (f.bit_depth == 16) {
                row[at / 8] = (uint8_t)(value >> 8);
                row[at / 8 + 1] = (uint8_t)value;
            } else if (f.bit_depth == 8) {
                row[at / 8] = (uint8_t)value;
            } else {
                row[at / 8] |= (uint8_t)(value << (8 - f.bit_depth - at % 8));
            }
        }
    }
    return row;
}

void SetChunks(png_structp png, png_infop info, const Format& f, unsigned chunks) {
    const bool palette = f.color_type == PNG_COLOR_TYPE_PALETTE;
    const int colors = palette ? 1 << f.bit_depth : 0;
    if (chunks & PHYS) png_set_pHYs(png, info, 3780, 2835, PNG_RESOLUTION_METER);
    if (chunks & PHYS_NO_UNIT) png_set_pHYs(png, info, 2, 1, PNG_RESOLUTION_UNKNOWN);
    if (chunks & GAMA) png_set_gAMA_fixed(png, info, 45455);
    if (chunks & CHRM) png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    if (chunks & SRGB) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (chunks & SBIT) {
        png_color_8 bits;
        const png_byte depth = (png_byte)(palette ? 8 : f.bit_depth > 1 ? f.bit_depth - 1 : 1);
        bits.red = bits.green = bits.blue = bits.gray = bits.alpha = depth;
        png_set_sBIT(png, info, &bits);
    }
    if (chunks & BKGD) {
        png_color_16 background = {};
        background.index = (png_byte)(colors > 1 ? 1 : 0);
        background.red = background.green = background.blue = background.gray = (png_uint_16)((1u << f.bit_depth) - 1);
        png_set_bKGD(png, info, &background);
    }
    if ((chunks & HIST) && palette) {
        std::vector<png_uint_16> histogram((size_t)colors, 5);
        png_set_hIST(png, info, histogram.data());
    }
    if ((chunks & TRNS) && (f.color_type == PNG_COLOR_TYPE_GRAY || f.color_type == PNG_COLOR_TYPE_RGB || palette)) {
        png_color_16 key = {};
        key.gray = key.red = (png_uint_16)Sample(f, 0, 0, 0);
        key.green = (png_uint_16)Sample(f, 0, 0, 1);
        key.blue = (png_uint_16)Sample(f, 0, 0, 2);
        png_byte alpha[256];
        for (int i = 0; i < 256; ++i) alpha[i] = (png_byte)(255 - i * 37);
        png_set_tRNS(png, info, alpha, palette ? (colors > 3 ? colors - 1 : colors) : 0, &key);
    }
    if (chunks & OFFS) png_set_oFFs(png, info, 7, -3, PNG_OFFSET_PIXEL);
    if (chunks & PCAL) {
        char zero[] = "0", one[] = "1.5";
        char* params[] = {zero, one};
        char purpose[] = "calibration", units[] = "m";
        png_set_pCAL(png, info, purpose, 0, 255, PNG_EQUATION_LINEAR, 2, units, params);
    }
    if (chunks & SCAL) png_set_sCAL_s(png, info, PNG_SCALE_METER, "0.25", "0.5");
    if (chunks & TIME) {
        png_time when = {2026, 12, 23, 12, 30, 5};
        png_set_tIME(png, info, &when);
    }
    std::vector<png_text> texts;
    char title[] = "Title", words[] = "a seed", comment[] = "Comment", long_words[] =
        "a compressed comment, long enough for deflate to find repeats repeats repeats repeats";
    char key[] = "Description", lang[] = "en", translated[] = "Beschreibung", utf8[] = "caf\xc3\xa9";
    if (chunks & TEXT) texts.push_back({PNG_TEXT_COMPRESSION_NONE, title, words, 0, 0, nullptr, nullptr});
    if (chunks & ZTXT) texts.push_back({PNG_TEXT_COMPRESSION_zTXt, comment, long_words, 0, 0, nullptr, nullptr});
    if (chunks & ITXT) texts.push_back({PNG_ITXT_COMPRESSION_NONE, key, utf8, 0, 0, lang, translated});
    if (!texts.empty()) png_set_text(png, info, texts.data(), (int)texts.size());
    if (chunks & SPLT) {
        png_sPLT_entry entries[2] = {{10, 20, 30, 255, 7}, {200, 100, 50, 128, 3}};
        char name[] = "suggested";
        png_sPLT_t suggested = {name, 8, entries, 2};
        png_set_sPLT(png, info, &suggested, 1);
    }
    if (chunks & EXIF) {
        png_byte exif[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
        png_set_eXIf_1(png, info, sizeof exif, exif);
    }
}

// The chunks libpng only writes raw: iCCP (its profile checks refuse made-up profiles) and a
// private chunk no reader knows, both before the image data.
void WriteRawChunks(png_structp png, unsigned chunks) {
    if (chunks & ICCP) {
        Bytes payload = {'s', 'e', 'e', 'd', 0, 0};  // name, terminator, deflate method
        const png_byte profile_zlib[] = {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01};
        payload.insert(payload.end(), profile_zlib, profile_zlib + sizeof profile_zlib);
        png_write_chunk(png, (png_const_bytep) "iCCP", payload.data(), payload.size());
    }
    if (chunks & PRIVATE) {
        const png_byte bytes[] = {1, 2, 3, 4};
        png_write_chunk(png, (png_const_bytep) "prVt", bytes, sizeof bytes);
    }
}

Bytes Png(const Format& f, bool interlaced, unsigned chunks, uint32_t height = kHeight) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fprintf(stderr, "libpng refused %s\n", f.name);
        return Bytes();
    }
    png_set_write_fn(png, &out, Collect, Flush);
    png_set_IHDR(png, info, kWidth, height, f.bit_depth, f.color_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (f.color_type == PNG_COLOR_TYPE_PALETTE) {
        png_color colors[256];
        for (int i = 0; i < 256; ++i) colors[i] = {(png_byte)(i * 29), (png_byte)(255 - i * 7), (png_byte)(i * 113)};
        png_set_PLTE(png, info, colors, 1 << f.bit_depth);
    }
    SetChunks(png, info, f, chunks);
    png_write_info_before_PLTE(png, info);
    WriteRawChunks(png, chunks);
    png_write_info(png, info);
    std::vector<Bytes> rows;
    std::vector<png_bytep> pointers;
    for (uint32_t y = 0; y < height; ++y) rows.push_back(Row(f, y));
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);  // every chunk went before the image data
    png_destroy_write_struct(&png, &info);
    return out;
}

void PutBig32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = (uint8_t)(value >> (24 - 8 * i));
}

uint32_t Crc(const uint8_t* bytes, size_t count) { return (uint32_t)crc32(0, bytes, (uInt)count); }

// IHDR is the first chunk: its height at 20, its CRC at 29, the next chunk at 33.
enum { IHDR_HEIGHT = 20, IHDR_CRC = 29, AFTER_IHDR = 33 };

// A PNG of twice the rows whose IHDR declares kHeight: its image data goes on past the last row.
Bytes Overlong(const Format& f) {
    Bytes png = Png(f, false, 0, 2 * kHeight);
    if (png.size() < AFTER_IHDR) return Bytes();
    PutBig32(&png[IHDR_HEIGHT], kHeight);
    PutBig32(&png[IHDR_CRC], Crc(&png[12], 17));
    return png;
}

// A chunk put just before the image data (after PLTE); bad_crc: its CRC wrong.
Bytes WithChunk(Bytes png, const char* type, const Bytes& data, bool bad_crc) {
    const uint8_t idat[] = {'I', 'D', 'A', 'T'};
    const auto found = std::search(png.begin() + std::min(png.size(), (size_t)AFTER_IHDR), png.end(), idat, idat + 4);
    if (found == png.end()) return Bytes();
    const size_t at = (size_t)(found - png.begin()) - 4;  // the IDAT's length field
    Bytes chunk(8);
    PutBig32(&chunk[0], (uint32_t)data.size());
    memcpy(&chunk[4], type, 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.resize(chunk.size() + 4);
    PutBig32(&chunk[chunk.size() - 4], Crc(&chunk[4], 4 + data.size()) ^ (bad_crc ? 1u : 0u));
    png.insert(png.begin() + at, chunk.begin(), chunk.end());
    return png;
}

void Put(const std::string& path, const Bytes& bytes) {
    if (bytes.empty()) return;  // libpng refused it, and said so
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    if (!out) fprintf(stderr, "cannot write %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Every format plain and interlaced, each with pHYs and a turn of the other chunks, so that
    // every chunk meets several color types; then each format once with every chunk.
    const unsigned kTurns[] = {GAMA | SBIT | TEXT, CHRM | BKGD | ZTXT, SRGB | TRNS | ITXT,
                               ICCP | HIST | OFFS, PCAL | SCAL | TIME, SPLT | EXIF | PRIVATE | PHYS_NO_UNIT};
    int turn = 0;
    for (const Format& f : kFormats) {
        for (int interlaced = 0; interlaced < 2; ++interlaced) {
            const unsigned chunks = PHYS | kTurns[turn++ % 6];
            Put(folder + "/" + f.name + (interlaced ? "_adam7" : ""), Png(f, interlaced != 0, chunks));
        }
        Put(folder + "/" + f.name + "_every_chunk", Png(f, false, EVERY & ~PHYS_NO_UNIT));
        Put(folder + "/" + f.name + "_overlong", Overlong(f));
    }
    // What libpng warns about and drops: a tRNS longer than the PLTE, a pHYs with a wrong CRC, a
    // PLTE of 300 entries in an RGB image.
    const Format& palette4 = kFormats[9];
    const Format& gray8 = kFormats[3];
    const Format& rgb8 = kFormats[5];
    Put(folder + "/palette4_long_trns", WithChunk(Png(palette4, false, 0), "tRNS", Bytes(20, 0), false));
    const Bytes phys = {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1};  // 11811 per meter: 300 dpi
    Put(folder + "/gray8_phys_bad_crc", WithChunk(Png(gray8, false, 0), "pHYs", phys, true));
    Put(folder + "/rgb8_plte300", WithChunk(Png(rgb8, false, 0), "PLTE", Bytes(900, 7), false));
    return 0;
}
