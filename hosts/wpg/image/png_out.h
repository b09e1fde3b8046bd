// PNG output of wpg decode: a palette PNG at the file's own depth, with its colors and
// resolution, written as a stream into a BufferedWriter: the signature, IHDR, PLTE, pHYs, the
// image data deflated on several threads by PngDeflater (one IDAT chunk per strip), IEND. The
// bytes are the same whatever the number of threads.
#ifndef WPG_HOSTS_WPG_PNG_OUT_H
#define WPG_HOSTS_WPG_PNG_OUT_H

#include <stdint.h>

#include <string>

#include "hosts/wpg/io/buffered_writer.h"
#include "hosts/wpg/image/png_deflate.h"

// What the header chunks (IHDR, PLTE, pHYs) say, and how many threads compress the rows.
struct PngPicture {
    int32_t width = 0, height = 0, depth = 0;  // depth 1, 4 or 8
    const uint8_t (*colors)[3] = nullptr;      // red, green, blue by index
    int32_t color_count = 0;                   // the color map's entries
    int32_t x_dpi = 0, y_dpi = 0;              // no pHYs unless both are positive
    int threads = 1;
    size_t strip_bytes = 0;                    // the compressor's strip size; 0: its own
    int32_t channels = 0;                      // 3 or 4: rows of 8-bit RGB or RGBA, no PLTE
                                               // (depth and colors unused); 0: palette rows
};

// The PLTE's length, which covers every index the rows use; entries past the color map are
// black, as the module gives them. A map covering the depth is the PLTE. A shorter one grows to
// the highest index used (highest_index, or -1 when not known) and to every index the depth
// holds when that is not known: an image of more than one strip streams its first strip out
// before its last rows are seen.
int PlteEntries(int color_count, int depth, int highest_index);

// Filters for the rows: adaptive when the palette is a ramp of grays in order at 8 bits (the
// indices then are samples, and smooth ones predict well); otherwise Up only for rows that
// mostly repeat the one above (an index predicts nothing but its own repetition).
PngFilterChoice FiltersForPalette(const uint8_t (*colors)[3], int color_count, int depth);

class PngOutput {
public:
    PngOutput() = default;
    PngOutput(const PngOutput&) = delete;
    PngOutput& operator=(const PngOutput&) = delete;

    // Writes the signature and IHDR to writer and starts the compressor; false on failure
    // (error() says why unless the writer failed).
    bool Start(BufferedWriter* writer, const PngPicture& picture);
    bool Row(const uint8_t* row);  // one packed row, high bits first, as WPG rows are (or pixels)
    bool End();                    // the rest of the image data and IEND
    const std::string& error() const { return error_; }

private:
    static bool TakeStrip(void* context, const uint8_t* bytes, size_t count);
    bool Chunk(const char type[4], const uint8_t* data, size_t size);
    void TrackIndices(const uint8_t* row);
    bool WritePalette();

    PngDeflater deflater_;
    BufferedWriter* writer_ = nullptr;
    PngPicture picture_;
    size_t row_bytes_ = 0;
    uint8_t colors_[256][3];
    bool palette_written_ = false;
    bool track_indices_ = false;  // the rows' highest index decides the PLTE
    int highest_index_ = -1;
    bool writer_failed_ = false;
    std::string error_;
};

#endif
