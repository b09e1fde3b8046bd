// wpg encode: PNG to WPG. The module asks for rows through FetchRow one at a time, top row
// first, and each is read from the PNG as it is asked for. Gray and RGB images are read twice:
// once to learn their colors (the color map goes into the file before the first row), once to
// hand over the rows. A palette PNG is read twice too when its PLTE alone would give it a
// larger depth than its pixels may need: the first read learns which entries the pixels use,
// and their distinct colors become the color map. Interlaced PNGs, whose rows arrive in passes,
// are held whole before the module asks: palette and gray images under 8 bits at their own
// depth, the others as their file indices, a byte each (a WPG index has at most 8 bits).
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "wpgfilter/host_records.h"
#include "wpgfilter/result_codes.h"
#include "hosts/wpg/cli/batch.h"
#include "hosts/wpg/cli/commands.h"
#include "hosts/wpg/cli/file_record.h"
#include "hosts/wpg/cli/output_plan.h"
#include "hosts/wpg/cli/module_loader.h"
#include "hosts/wpg/cli/paths.h"
#include "hosts/wpg/image/held_image.h"
#include "hosts/wpg/image/png_in.h"
#include "hosts/wpg/cli/report.h"
#include "platform/host/result_words.h"
#include "platform/host/pixel_limit.h"
#include "hosts/wpg/io/safe_output.h"
#include "platform/host/save_colors.h"
#include "platform/host/save_rows.h"
#include "hosts/wpg/io/signals.h"
#include "modules/wpg1/wpg_layout.h"

namespace {

// The row source (platform/host/save_rows.h) and what FetchRow needs to fill its rows.
struct EncodeJob : SaveRows {
    std::string input;
    PngSource* source = nullptr;
    int32_t depth = 0;
    std::vector<uint32_t> colors;  // the file's color map, in index order
    uint8_t index_of_palette[256]; // palette images: PNG index to file index
    bool palette_image = false;
    bool gray_image = false;        // gray PNGs: the index of each level straight from a table
    uint8_t index_of_gray[256];
    ColorIndexTable color_index;    // RGB PNGs: the index of each color
    HeldImage held;                 // interlaced PNGs: the image, in HeldBits bits a pixel
    uint8_t index_of_held[256];     // the file index of each held value, learnt as they are held
    bool held_known[256];
    bool held_verbatim = false;     // the held rows are the file's rows: same bits, each value its own index
    std::vector<uint8_t> values;    // a row of held values, a byte each
    std::string failure;
};

// The file's index for pixel x of a transformed row.
inline uint8_t FileIndex(EncodeJob* job, const uint8_t* row, uint32_t x) {
    bool translucent = false;  // learnt on the first read
    if (job->palette_image) return job->index_of_palette[row[x]];
    const uint32_t color = ColorAt(*job->source, row, x, &translucent);
    return job->gray_image ? job->index_of_gray[color & 0xFF] : LookUpColorIndex(job->color_index, color);
}

std::string PastPalette(size_t index, size_t entries) {
    return "uses palette index " + std::to_string(index) + ", past the " + std::to_string(entries) +
           (entries == 1 ? " entry" : " entries") + " of its PLTE";
}

// A palette image's row uses only entries its PLTE has; else job->failure says which it does not.
bool IndicesInPalette(EncodeJob* job, const uint8_t* row, uint32_t count) {
    const size_t entries = job->source->palette.size();
    uint8_t highest = 0;
    for (uint32_t x = 0; x < count; ++x) highest = row[x] > highest ? row[x] : highest;
    if (highest < entries) return true;
    job->failure = PastPalette(highest, entries);
    return false;
}

// Whether an interlaced image is held as its own samples (palette indices, gray levels at the
// file's depth), which its file indices follow from; else it is held as its file indices.
bool HeldAsSamples(const PngSource& s) {
    return s.color_type == PNG_COLOR_TYPE_PALETTE || s.color_type == PNG_COLOR_TYPE_GRAY;
}

// The bits an interlaced image's pixel is held in: its samples' (16-bit gray keeps its high
// byte), or 8 for a file index.
int HeldBits(const PngSource& s) { return HeldAsSamples(s) && s.bit_depth < 8 ? s.bit_depth : 8; }

// Places an interlaced image's pass row in the held image: a palette index, a gray sample at
// its own depth (libpng widened it by repeating its bits), or else the file index. A sample's
// file index is learnt the first time the sample shows.
bool PlaceIndices(void* context, const uint8_t* row, uint32_t count, uint32_t y, uint32_t x0,
                  uint32_t dx) {
    EncodeJob* job = (EncodeJob*)context;
    if (job->palette_image && !IndicesInPalette(job, row, count)) return false;
    const int shift = job->palette_image ? 0 : 8 - job->held.bits_per_pixel;
    const size_t channels = (size_t)job->source->channels;
    uint8_t* values = job->values.data();
    if (HeldAsSamples(*job->source)) {
        for (uint32_t i = 0; i < count; ++i) {
            values[i] = (uint8_t)(row[i * channels] >> shift);
            if (!job->held_known[values[i]]) {
                job->held_known[values[i]] = true;
                job->index_of_held[values[i]] = FileIndex(job, row, i);
            }
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) values[i] = FileIndex(job, row, i);
    }
    PutHeldRow(&job->held, y, x0, dx, values, count);
    return !InterruptRequested();
}

int32_t WPG_CALL FetchRow(BitmapDescriptor*, BitmapDescriptor*, uint8_t* row_buffer,
                          int32_t row_index, int32_t, HostValue, HostValue param_a, HostValue,
                          PaletteBlock*) {
    EncodeJob* job = static_cast<EncodeJob*>(SaveRowsOf(param_a));
    if (InterruptRequested()) return STOP_INTERRUPTED;
    if (row_index != job->rows_fetched) return STOP_ROW_ORDER;
    PngSource* s = job->source;
    if (job->held_verbatim) {
        memset(row_buffer, 0, job->row_buffer.size());
        memcpy(row_buffer, HeldRow(job->held, (uint32_t)row_index), job->held.stride);
        job->rows_fetched++;
        return 1;
    }
    const uint8_t* row = job->values.data();
    if (s->interlaced) {
        GetHeldRow(job->held, (uint32_t)row_index, job->values.data());
    } else {
        row = NextRow(s);
    }
    if (row == nullptr) {
        job->failure = ReadFailure(*s);
        return STOP_BAD_PNG;
    }
    const uint32_t width = s->width;
    if (job->palette_image && !s->interlaced && !IndicesInPalette(job, row, width)) return STOP_BAD_PNG;
    memset(row_buffer, 0, job->row_buffer.size());
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t index = s->interlaced ? job->index_of_held[row[x]] : FileIndex(job, row, x);
        switch (job->depth) {
            case 1: row_buffer[x >> 3] |= (uint8_t)(index << (7 - (x & 7))); break;
            case 4: row_buffer[x >> 1] |= (uint8_t)(index << ((x & 1) ? 0 : 4)); break;
            default: row_buffer[x] = index;
        }
    }
    job->rows_fetched++;
    return 1;
}

// What the first read of a gray or RGB image learns: the colors it uses, a bit per 24-bit color.
struct FirstRead {
    PngSource* source = nullptr;
    SeenColors seen;
    bool translucent = false;
};

bool NoteRow(void* context, const uint8_t* row, uint32_t count, uint32_t, uint32_t, uint32_t) {
    FirstRead* read = (FirstRead*)context;
    for (uint32_t x = 0; x < count; ++x) {
        const uint32_t color = ColorAt(*read->source, row, x, &read->translucent);
        read->seen.Add(color);
    }
    return !InterruptRequested();
}

// A first read: every row, or every pass row of an interlaced image, through visit; false
// with *failure when the visitor or libpng stops.
bool ReadEveryRow(PngSource* s, PassRowVisitor visit, void* context, std::string* failure) {
    bool complete = true;
    if (s->interlaced) {
        complete = ReadPasses(s, visit, context);
    } else {
        for (uint32_t y = 0; y < s->height && complete; ++y) {
            const uint8_t* row = NextRow(s);
            complete = row != nullptr && visit(context, row, s->width, y, 0, 1);
        }
    }
    if (!complete) *failure = InterruptRequested() ? "interrupted" : ReadFailure(*s);
    return complete;
}

// Reads a gray or RGB image once; false with *failure.
bool ReadOnce(PngSource* s, FirstRead* read, std::string* failure) {
    read->source = s;
    return ReadEveryRow(s, NoteRow, read, failure);
}

// What the first read of a palette image learns: the entries of its PLTE the pixels use. With
// stop_above set it stops once the pixels use more distinct colors than that: the depth is
// then 8, which every PLTE fits, and the read learns nothing more.
struct IndexRead {
    const PngSource* source = nullptr;
    uint8_t used[256];
    size_t stop_above = 0;           // 0: read every row
    uint32_t distinct_colors[17];    // while counting: the first of them
    size_t distinct = 0;
    bool many = false;               // stopped: more than stop_above colors
};

void NoteEntry(IndexRead* read, uint8_t index) {
    read->used[index] = 1;
    const std::vector<uint32_t>& palette = read->source->palette;
    if (read->stop_above == 0 || index >= palette.size()) return;
    const uint32_t color = palette[index];
    uint32_t* end = read->distinct_colors + read->distinct;
    if (std::find(read->distinct_colors, end, color) != end) return;
    read->distinct_colors[read->distinct++] = color;
    read->many = read->distinct > read->stop_above;
}

bool NoteIndices(void* context, const uint8_t* row, uint32_t count, uint32_t, uint32_t, uint32_t) {
    IndexRead* read = (IndexRead*)context;
    for (uint32_t x = 0; x < count && !read->many; ++x) {
        if (!read->used[row[x]]) NoteEntry(read, row[x]);
    }
    return !read->many && !InterruptRequested();
}

// Reads a palette image's indices once, or until read->many, and refuses an index past its
// PLTE; false with *failure.
bool ReadIndicesOnce(PngSource* s, IndexRead* read, std::string* failure) {
    read->source = s;
    memset(read->used, 0, sizeof read->used);
    if (!ReadEveryRow(s, NoteIndices, read, failure)) {
        if (!read->many) return false;
        failure->clear();
        return true;  // the second read checks the indices as the rows go by
    }
    const size_t entries = s->palette.size();
    size_t highest = 0;
    for (size_t index = 0; index < 256; ++index) highest = read->used[index] ? index : highest;
    if (highest < entries) return true;
    *failure = PastPalette(highest, entries);
    return false;
}

// The distinct colors of the entries a palette image uses, in ascending order, and each
// entry's index among them (0 for an entry whose color is not among them).
void ListUsedColors(const PngSource& s, const IndexRead& read, std::vector<uint32_t>* colors,
                    uint8_t index_of_palette[256]) {
    colors->clear();
    for (size_t i = 0; i < s.palette.size(); ++i) {
        if (read.used[i]) colors->push_back(s.palette[i]);
    }
    std::sort(colors->begin(), colors->end());
    colors->erase(std::unique(colors->begin(), colors->end()), colors->end());
    for (size_t i = 0; i < 256; ++i) {
        auto found = i < s.palette.size() ? std::lower_bound(colors->begin(), colors->end(), s.palette[i])
                                          : colors->end();
        index_of_palette[i] = found != colors->end() && *found == s.palette[i] ? (uint8_t)(found - colors->begin()) : 0;
    }
}

// Whether a palette image's PLTE misses the depth asked for, or the smallest its colors could
// give (many tools write 256 entries whatever the pixels use), so that a first read of the
// indices may bring it there. A file that cannot be read twice keeps its PLTE as the color map.
bool PaletteNeedsFirstRead(const PngSource& s, int asked_depth) {
    if (!CanReadTwice(s)) return false;
    int smallest = asked_depth;
    if (smallest == 0) {
        const bool black_or_white = std::any_of(s.palette.begin(), s.palette.end(),
                                                [](uint32_t color) { return color == kBlack || color == kWhite; });
        smallest = black_or_white ? 1 : 4;
    }
    return !FitsDepth(s.palette, s.palette.size(), smallest);
}

// The read strategy: a gray or RGB image is read once for its colors, a palette image only
// when its PLTE may not be the color map; then the PNG is opened again from the top for the
// rows. Sets the job's colors and *color_count, *translucent, and *source (first or again, the
// PNG the rows come from); false with *failure.
bool LearnColors(const std::string& input, int asked_depth, PngSource* first, PngSource* again, EncodeJob* job,
                 size_t* color_count, bool* translucent, PngSource** source, std::string* failure) {
    job->palette_image = first->color_type == PNG_COLOR_TYPE_PALETTE;
    bool read_again = !job->palette_image;
    if (job->palette_image) {
        for (uint8_t alpha : first->palette_alpha) *translucent = *translucent || alpha != 255;
        IndexRead read;
        read.stop_above = asked_depth == 0 ? 16 : 0;  // an asked depth needs the count
        if (PaletteNeedsFirstRead(*first, asked_depth)) {
            if (!ReadIndicesOnce(first, &read, failure)) return false;
            read_again = true;
        }
        if (read_again && !read.many) {
            ListUsedColors(*first, read, &job->colors, job->index_of_palette);
        } else {
            // The PLTE is the color map: the file read once, or one of more than 16 colors.
            job->colors = first->palette;
            for (size_t i = 0; i < 256; ++i) job->index_of_palette[i] = (uint8_t)i;
        }
        *color_count = job->colors.size();
    } else {
        FirstRead read;
        if (!ReadOnce(first, &read, failure)) return false;
        ListSeenColors(read.seen, &job->colors, color_count);
        *translucent = read.translucent;
    }
    if (read_again) {
        // Read again from the top for the rows themselves.
        first->Close();
        if (!OpenPng(again, input, failure)) return false;
    }
    *source = read_again ? again : first;
    return true;
}

// The file's color map settled for its depth, and the tables FetchRow looks each pixel up in.
void SettleColorMap(EncodeJob* job, const PngSource& source, int32_t depth, size_t* color_count) {
    // Depth 1 always gets black first, so the file's color map and its bits agree for every
    // reader (the saver would otherwise complement the rows of a white-first palette).
    if (depth == 1) {
        job->colors = {kBlack, kWhite};
        for (size_t i = 0; i < 256; ++i) {
            job->index_of_palette[i] = i < source.palette.size() && source.palette[i] == kWhite ? 1 : 0;
        }
        *color_count = 2;
    }

    job->gray_image = !job->palette_image && source.channels <= 2;
    memset(job->index_of_gray, 0, sizeof job->index_of_gray);
    for (size_t i = 0; i < job->colors.size() && i < 256; ++i) job->index_of_gray[job->colors[i] & 0xFF] = (uint8_t)i;
    BuildColorIndexTable(&job->color_index, job->colors);
}

struct EncodeBatch {
    const Module* module;
    const BatchOptions* options;
    int depth;
    std::vector<std::string> outputs;
};

bool EncodeFile(EncodeBatch* batch, size_t index) {
    const std::string& input = batch->options->inputs[index];
    const std::string& output = batch->outputs[index];
    std::string failure;
    auto fail = [&](const std::string& why) {
        ReportFailure(input, why);
        return false;
    };

    PngSource first;
    if (!OpenPng(&first, input, &failure)) return fail(failure);
    if (!WithinPixelLimit(batch->options->max_pixels, first.width, first.height, &failure)) return fail(failure);
    if (!HoldsDeclaredImage(first, &failure)) return fail(failure);
    // A gray or RGB image is read once for its colors and again for its rows; a stream would
    // leave the second open waiting for a writer that never comes.
    if (first.color_type != PNG_COLOR_TYPE_PALETTE && !CanReadTwice(first)) {
        return fail("a gray or RGB PNG is read twice (first for its colors), which a FIFO or "
                    "other stream cannot be: copy it to a file first");
    }
    EncodeJob job;
    // Had before any row is decoded: an image memory cannot hold fails at once.
    if (first.interlaced && !AllocateHeld(&job.held, first.width, first.height, HeldBits(first), &failure)) {
        return fail(failure);
    }

    job.input = input;
    size_t color_count = 0;
    bool translucent = false;
    PngSource again;
    PngSource* rows = nullptr;
    if (!LearnColors(input, batch->depth, &first, &again, &job, &color_count, &translucent, &rows, &failure)) {
        return fail(failure);
    }
    PngSource& source = *rows;

    int32_t depth = batch->depth;
    if (depth == 0) {
        depth = SmallestDepth(job.colors, color_count);
    }
    failure = DepthRefusal(depth, job.colors, color_count, "--depth 4 or 8", "wpg");
    if (!failure.empty()) return fail(failure);

    SettleColorMap(&job, source, depth, &color_count);

    SetUpSaveRows(&job, (int32_t)source.width, (int32_t)source.height, depth, job.colors, color_count,
                  source.x_dpi, source.y_dpi);
    job.depth = depth;
    job.source = &source;
    if (source.interlaced) {
        for (size_t v = 0; v < 256; ++v) job.index_of_held[v] = (uint8_t)v;  // file indices stand for themselves
        memset(job.held_known, 0, sizeof job.held_known);
        job.values.resize(source.width);
        if (!ReadPasses(&source, PlaceIndices, &job)) {
            return fail(!job.failure.empty() ? job.failure : InterruptRequested() ? "interrupted" : ReadFailure(source));
        }
        // A WPG row packs its indices from the high bits down, as the held rows do.
        job.held_verbatim = job.held.bits_per_pixel == depth;
        for (size_t v = 0; v < 256 && job.held_verbatim; ++v) {
            const bool used = !HeldAsSamples(source) || job.held_known[v];
            job.held_verbatim = !used || job.index_of_held[v] == v;
        }
    }

    SafeOutput temporary;
    if (!temporary.Create(output, WRITE_BY_NAME, &failure) || !temporary.CloseDescriptor(&failure)) return fail(failure);

    SaveRequest request;
    SetUpSaveRequest(&request, &job, temporary.path().c_str(), FetchRow);
    errno = 0;
    int32_t result = batch->module->save(&request);
    if (result != RESULT_SUCCESS) {
        // The kernel's writes leave their errno behind: the size limit is worth naming.
        const std::string cause = !job.failure.empty() ? job.failure
                                : result == RESULT_WRITE_FAILED && errno == EFBIG ? DescribeWriteError(EFBIG)
                                                                                  : DescribeSaveResult(result);
        return fail(FailureCause(cause, result));
    }
    if (job.rows_fetched != (int32_t)source.height) {
        return fail("the module took " + std::to_string(job.rows_fetched) + " of " +
                    std::to_string(source.height) + " rows");
    }
    // Only a file that converts is warned about: one that fails gets its one line. Both reads
    // see the same warnings; each is told once. Under --strict they come before its failure.
    std::vector<std::string> warnings;
    CollectWarnings(first, &warnings);
    CollectWarnings(again, &warnings);
    if (translucent) warnings.push_back("has transparency; composited onto white");
    if (StrictMode()) {
        for (const std::string& warning : warnings) ReportWarning(input, warning);
    }
    if (!CommitOutput(&temporary, output, &failure)) return fail(failure);
    if (!StrictMode()) {
        for (const std::string& warning : warnings) ReportWarning(input, warning);
    }
    return true;
}

// A failed allocation outside libpng (which reports its own) fails this file alone.
bool EncodeOne(size_t index, void* context) {
    EncodeBatch* batch = (EncodeBatch*)context;
    try {
        return EncodeFile(batch, index);
    } catch (const std::bad_alloc&) {
        ReportFailure(batch->options->inputs[index], "out of memory");
        return false;
    }
}

}  // namespace

int RunEncode(const BatchOptions& options, int depth) {
    const ModuleList* modules = LoadModulesOrSay();
    if (modules == nullptr) return 1;
    // Only the WPG 1 module saves.
    const Module* module = modules->ForVersion(1);
    if (module == nullptr) {
        fprintf(stderr, "wpg: %s\n", modules->missing.front().c_str());
        return 1;
    }
    EncodeBatch batch;
    batch.module = module;
    batch.options = &options;
    batch.depth = depth;
    for (size_t i = 0; i < options.inputs.size(); ++i) batch.outputs.push_back(PlannedOutput(options, i, ".wpg"));
    std::string why;
    // Refused before anything is written: a usage error.
    if (!OutputsApart(options, batch.outputs, &why)) return SayUsage("encode", why);
    if (!MakeOutputFolders(options, batch.outputs, &why)) {
        fprintf(stderr, "wpg: %s\n", why.c_str());
        return 1;
    }
    const BatchCount count = RunBatch(options, &batch.outputs, EncodeOne, &batch);
    PrintSummary("encoded", options.inputs.size(), count.failures, count.skipped);
    return count.failures == 0 ? 0 : 1;
}
