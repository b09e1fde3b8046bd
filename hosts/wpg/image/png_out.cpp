#include "hosts/wpg/image/png_out.h"

#include <libdeflate.h>
#include <string.h>

#include "hosts/wpg/image/resolution.h"

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A chunk: its data's length, its type, the data, the CRC-32 of type and data.
enum { CHUNK_LENGTH = 0, CHUNK_TYPE = 4, CHUNK_DATA = 8, CHUNK_FRAME = 12 };

// IHDR's data.
enum {
    IHDR_WIDTH = 0, IHDR_HEIGHT = 4, IHDR_DEPTH = 8, IHDR_COLOR_TYPE = 9, IHDR_COMPRESSION = 10,
    IHDR_FILTER = 11, IHDR_INTERLACE = 12, IHDR_SIZE = 13
};
enum { COLOR_TYPE_RGB = 2, COLOR_TYPE_PALETTE = 3, COLOR_TYPE_RGBA = 6 };

// pHYs's data.
enum { PHYS_X = 0, PHYS_Y = 4, PHYS_UNIT = 8, PHYS_SIZE = 9 };
enum { PHYS_UNIT_METER = 1 };

void PutBig32(uint8_t* to, uint32_t value) {
    to[0] = (uint8_t)(value >> 24);
    to[1] = (uint8_t)(value >> 16);
    to[2] = (uint8_t)(value >> 8);
    to[3] = (uint8_t)value;
}

}  // namespace

int PlteEntries(int color_count, int depth, int highest_index) {
    const int indices = 1 << depth;
    if (color_count >= indices || highest_index < 0) return indices;
    return highest_index >= color_count ? highest_index + 1 : color_count;
}

PngFilterChoice FiltersForPalette(const uint8_t (*colors)[3], int color_count, int depth) {
    if (depth != 8 || color_count < 2) return PNG_FILTERS_REPEATS;
    for (int i = 0; i < color_count; ++i) {
        const uint8_t* c = colors[i];
        if (c[0] != c[1] || c[1] != c[2]) return PNG_FILTERS_REPEATS;
        if (i > 0 && c[0] < colors[i - 1][0]) return PNG_FILTERS_REPEATS;
    }
    return PNG_FILTERS_ADAPTIVE;
}

bool PngOutput::Chunk(const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[CHUNK_DATA];
    PutBig32(head + CHUNK_LENGTH, (uint32_t)size);
    memcpy(head + CHUNK_TYPE, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + CHUNK_TYPE, 4);
    if (size > 0) crc = libdeflate_crc32(crc, data, size);  // no data: libdeflate would start over at 0
    uint8_t tail[4];
    PutBig32(tail, crc);
    if (writer_failed_ || !writer_->Write(head, sizeof head) || (size > 0 && !writer_->Write(data, size)) ||
        !writer_->Write(tail, sizeof tail)) {
        writer_failed_ = true;
        error_ = "cannot write the output";
        return false;
    }
    return true;
}

bool PngOutput::TakeStrip(void* context, const uint8_t* bytes, size_t count) {
    PngOutput* writer = (PngOutput*)context;
    if (!writer->palette_written_ && !writer->WritePalette()) return false;
    return writer->Chunk("IDAT", bytes, count);
}

// PLTE and pHYs, just before the first image data.
bool PngOutput::WritePalette() {
    palette_written_ = true;
    uint8_t palette[256 * 3];
    const int entries = PlteEntries(picture_.color_count, picture_.depth, track_indices_ ? highest_index_ : -1);
    memset(palette, 0, sizeof palette);
    const int defined = picture_.color_count < entries ? picture_.color_count : entries;
    memcpy(palette, colors_, (size_t)defined * 3);
    if (picture_.channels == 0 && !Chunk("PLTE", palette, (size_t)entries * 3)) return false;
    if (picture_.x_dpi > 0 && picture_.y_dpi > 0) {
        uint8_t physical[PHYS_SIZE];
        PutBig32(physical + PHYS_X, DpiToPixelsPerMeter(picture_.x_dpi));
        PutBig32(physical + PHYS_Y, DpiToPixelsPerMeter(picture_.y_dpi));
        physical[PHYS_UNIT] = PHYS_UNIT_METER;
        return Chunk("pHYs", physical, sizeof physical);
    }
    return true;
}

void PngOutput::TrackIndices(const uint8_t* row) {
    const int depth = picture_.depth, mask = (1 << depth) - 1;
    for (int32_t x = 0; x < picture_.width; ++x) {
        const size_t bit = (size_t)x * (size_t)depth;
        const int index = row[bit / 8] >> (8 - depth - (int)(bit % 8)) & mask;
        if (index > highest_index_) highest_index_ = index;
    }
}

bool PngOutput::Start(BufferedWriter* writer, const PngPicture& picture) {
    writer_ = writer;
    picture_ = picture;
    const int defined = picture.color_count < 256 ? picture.color_count : 256;
    memset(colors_, 0, sizeof colors_);
    if (defined > 0) memcpy(colors_, picture.colors, (size_t)defined * 3);
    picture_.colors = colors_;
    // Pixels of 8-bit channels are samples: adaptive filters, over a pixel of all its channels.
    const bool pixels = picture.channels == 3 || picture.channels == 4;
    if (pixels) picture_.depth = 8;
    row_bytes_ = pixels ? (size_t)picture.width * (size_t)picture.channels
                        : ((size_t)picture.width * (size_t)picture.depth + 7) / 8;
    const PngFilterChoice filters = pixels ? PNG_FILTERS_ADAPTIVE : FiltersForPalette(colors_, defined, picture.depth);
    if (!deflater_.Start(row_bytes_, (uint32_t)picture.height, pixels ? picture.channels : 1, filters, picture.threads, TakeStrip,
                         this, &error_, picture.strip_bytes)) {
        return false;
    }
    uint8_t header[IHDR_SIZE];
    PutBig32(header + IHDR_WIDTH, (uint32_t)picture.width);
    PutBig32(header + IHDR_HEIGHT, (uint32_t)picture.height);
    header[IHDR_DEPTH] = (uint8_t)picture_.depth;
    header[IHDR_COLOR_TYPE] = !pixels ? COLOR_TYPE_PALETTE : picture.channels == 3 ? COLOR_TYPE_RGB : COLOR_TYPE_RGBA;
    header[IHDR_COMPRESSION] = 0;
    header[IHDR_FILTER] = 0;
    header[IHDR_INTERLACE] = 0;
    // One strip is delivered only after the last row: its highest index is known in time.
    track_indices_ = !pixels && picture.color_count < (1 << picture.depth) &&
                     deflater_.rows_per_strip() >= (uint32_t)picture.height;
    if (!writer->Write(kSignature, sizeof kSignature)) {
        writer_failed_ = true;
        return false;
    }
    return Chunk("IHDR", header, sizeof header);
}

bool PngOutput::Row(const uint8_t* row) {
    uint8_t* to = deflater_.Row();
    if (to == nullptr) {
        error_ = "more rows than the image has";
        return false;
    }
    memcpy(to, row, row_bytes_);
    if (track_indices_) TrackIndices(row);
    if (deflater_.PushRow()) return true;
    if (error_.empty()) error_ = deflater_.error();
    return false;
}

bool PngOutput::End() {
    if (!deflater_.Finish()) {
        if (error_.empty()) error_ = deflater_.error();
        return false;
    }
    return Chunk("IEND", nullptr, 0);
}
