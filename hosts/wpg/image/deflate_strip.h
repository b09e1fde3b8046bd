// One strip of a PNG's image data as a piece of one zlib stream: its rows filtered and
// deflated on their own, the first strip led by the zlib header, every strip but the last
// made non-final and closed by an empty stored block (a full flush), so that the strips in
// order are one deflate stream. The threads and the order of the strips are png_deflate's.
#ifndef WPG_HOSTS_WPG_DEFLATE_STRIP_H
#define WPG_HOSTS_WPG_DEFLATE_STRIP_H

#include <libdeflate.h>
#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <memory>

#include "hosts/wpg/image/png_deflate.h"

// One strip of rows and what becomes of it. Raw rows sit at stride_ with a filter byte in
// front of each (zero: the rows go out unfiltered unless the filters rewrite them), after the
// raw row above the strip.
struct PngStrip {
    enum State { FREE, FILLING, PENDING, WORKING, DONE };
    State state = FREE;
    uint32_t index = 0;
    uint32_t rows = 0;
    bool first = false, last = false;
    std::unique_ptr<uint8_t[]> raw;       // (rows_per_strip + 1) * stride: the row above, then the rows
    std::unique_ptr<uint8_t[]> filtered;  // rows_per_strip * stride, adaptive filters only
    std::unique_ptr<uint8_t[]> out;
    size_t out_capacity = 0;
    size_t out_size = 0;
    uint32_t adler = 1;
    bool ok = false;
};

// Room past a strip's deflate output: the zlib header, the closing empty stored block, the Adler-32.
enum { STREAM_HEADER_BYTES = 2, FLUSH_MARKER_MAX = 5, ADLER_BYTES = 4 };
enum { WALK_SCRATCH = 32 * 1024 };

// What one compressing thread owns: libdeflate's compressor, and the inflater that finds
// where the final block starts.
struct Compressor {
    libdeflate_compressor* deflater = nullptr;
    z_stream walker;
    bool walker_ready = false;
    uint8_t scratch[WALK_SCRATCH];
    ~Compressor() {
        if (deflater != nullptr) libdeflate_free_compressor(deflater);
        if (walker_ready) inflateEnd(&walker);
    }
};

// A compressor at PNG_DEFLATE_LEVEL; null when memory is short.
Compressor* NewCompressor();

// Deflates one strip into its out buffer (strip->ok says whether it fit and was walked).
void CompressStrip(PngStrip* strip, Compressor* compressor, size_t row_bytes, size_t stride,
                   int pixel_bytes, PngFilterChoice filters);

#endif
