// wpg decode: WPG to any output format (image/output_format.h: PNG at the file's own depth,
// netpbm), one row at a time straight from the module's RowCallback into the format's ImageOutput;
// drawings go to cli/drawing_decode.h.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <thread>

#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "hosts/wpg/cli/batch.h"
#include "hosts/wpg/io/buffered_writer.h"
#include "hosts/wpg/cli/commands.h"
#include "hosts/wpg/cli/cpu_count.h"
#include "hosts/wpg/cli/drawing_decode.h"
#include "hosts/wpg/cli/drawing_info.h"
#include "hosts/wpg/cli/file_info.h"
#include "hosts/wpg/cli/file_kind.h"
#include "hosts/wpg/cli/file_record.h"
#include "hosts/wpg/cli/module_loader.h"
#include "hosts/wpg/cli/output_plan.h"
#include "hosts/wpg/cli/paths.h"
#include "hosts/wpg/cli/raster_scale.h"
#include "hosts/wpg/image/document_page_output.h"
#include "hosts/wpg/image/output_format.h"
#include "hosts/wpg/cli/report.h"
#include "hosts/wpg/cli/rgb_decode.h"
#include "platform/drawing/rgb_bitmap.h"
#include "platform/drawing/drawing_kind.h"
#include "platform/host/result_words.h"
#include "platform/host/pixel_limit.h"
#include "hosts/wpg/io/safe_output.h"
#include "hosts/wpg/io/signals.h"
#include "platform/host/display_colors.h"
#include "platform/host/host_bitmap.h"
#include "platform/host/load_request.h"

namespace {

// The load's read buffer: big enough that reads are few, small beside the rows.
enum { READ_BUFFER_SIZE = 1 << 16 };

struct DecodeJob {
    std::string input;
    const OutputFormat* format = nullptr;
    HostBitmap target;       // the load's target; the kernel installs the palette beside it
    BufferedWriter* writer = nullptr;
    int32_t width = 0, height = 0, depth = 0;
    int32_t rows = 0;
    bool scaled = false;     // --width/--height asked for another size
    NearestScaler scaler;
    bool started = false;
    std::string failure;     // why our callback stopped the load
    std::unique_ptr<ImageOutput> output;
    CairoDocument* document = nullptr;  // the document of several inputs the image is a page of
    int threads = 1;         // compressing the output
    bool gray_warning = false;  // no color map: the pixels are shown as grays
    uint8_t colors[256][3];  // red, green, blue of every index the rows can hold
    int32_t color_count = 0; // entries of colors that the file defines
};

// Takes the colors the module installed; a file without a color map gets grays, and a warning
// said once the file has converted (a failure gets its one line).
void TakePalette(DecodeJob* job) {
    bool grays = false;
    job->color_count = TakeDisplayColors(job->target, job->depth, job->colors, &grays);
    if (grays) job->gray_warning = true;
}

std::string WriterFailure(const BufferedWriter& writer) { return DescribeWriteError(writer.error()); }

// Why the output stopped: the file's write, or else the format's own reason.
std::string OutputFailure(const DecodeJob& job) {
    return job.writer->failed() ? WriterFailure(*job.writer) : job.output->Failure();
}

bool StartOutput(DecodeJob* job) {
    TakePalette(job);
    OutputPicture picture;
    picture.width = job->scaled ? job->scaler.width : job->width;
    picture.height = job->scaled ? job->scaler.height : job->height;
    picture.depth = job->depth;
    picture.colors = job->colors;
    picture.color_count = job->color_count;
    picture.x_dpi = job->target.descriptor.XResolution;
    picture.y_dpi = job->target.descriptor.YResolution;
    if (job->scaled) {  // the same inches at the new size
        picture.x_dpi = (int32_t)((int64_t)picture.x_dpi * picture.width / job->width);
        picture.y_dpi = (int32_t)((int64_t)picture.y_dpi * picture.height / job->height);
    }
    picture.threads = job->threads;
    job->output = job->document != nullptr ? MakeDocumentPageOutput(job->document) : job->format->make();
    if (!job->output->Start(job->writer, picture)) {
        job->failure = OutputFailure(*job);
        return false;
    }
    return true;
}

int32_t TakeRow(DecodeJob* job, const uint8_t* row, int32_t row_index) {
    if (InterruptRequested()) return STOP_INTERRUPTED;
    if (!job->started) {
        if (!StartOutput(job)) return STOP_FORMAT;
        job->started = true;
    }
    if (row_index != job->rows || row_index >= job->height) return 1;
    if (job->scaled) {
        NearestScaler& scaler = job->scaler;
        bool built = false;
        while (scaler.next_row < scaler.height && NearestSourceRow(scaler, scaler.next_row) == row_index) {
            if (!built) ScaleNearestRow(&scaler, row), built = true;
            if (!job->output->Row(scaler.row.data())) {
                job->failure = OutputFailure(*job);
                return STOP_WRITE_FAILED;
            }
            scaler.next_row++;
        }
    } else if (!job->output->Row(row)) {
        job->failure = OutputFailure(*job);
        return STOP_WRITE_FAILED;
    }
    job->rows++;
    return 1;
}

struct DecodeBatch {
    const ModuleList* modules;
    const BatchOptions* options;
    std::vector<std::string> outputs;
    std::vector<const OutputFormat*> formats;
    int threads_per_file = 1;
    CairoDocument* document = nullptr;  // several inputs, one document: each adds its page
};

// The module's row callback: nothing may unwind through the module's frames, so a failed
// allocation stops the load as a failure of this file.
int32_t WPG_CALL DecodeRow(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t,
                           int32_t row_index, int32_t, HostValue) {
    DecodeJob* job = (DecodeJob*)context;
    try {
        return TakeRow(job, row, row_index);
    } catch (const std::bad_alloc&) {
        job->failure = "out of memory";
        return STOP_WRITE_FAILED;
    }
}

DrawingDecode DrawingHow(const DecodeBatch& batch) {
    DrawingDecode how;
    how.modules = batch.modules;
    how.options = &batch.options->drawing;
    how.max_pixels = batch.options->max_pixels;
    how.threads = batch.threads_per_file;
    return how;
}

// A vector drawing the drawing reader refused: its reason says more than the modules'.
bool RefusedDrawing(const std::string& input, const DrawingFile& drawing) {
    const std::string refused = RefusedDrawingCause(input, drawing.refusal());
    if (refused.empty()) return false;
    ReportFailure(input, refused);
    return true;
}

bool RefusedSvg(const std::string& input, const OutputFormat& format) {
    if (format.make != nullptr) return false;
    ReportFailure(input, "a raster image: wpg writes SVG for drawings only");
    return true;
}

// A drawing's page: one page of the document being written, or an output of its own.
bool DecodePage(DecodeBatch* batch, size_t index, const DrawingFile& drawing) {
    const std::string& input = batch->options->inputs[index];
    if (batch->document != nullptr) return AddDrawingPage(DrawingHow(*batch), input, drawing, batch->document);
    return DecodeDrawing(DrawingHow(*batch), input, drawing, batch->outputs[index], *batch->formats[index]);
}

bool DecodeFile(DecodeBatch* batch, size_t index) {
    const std::string& input = batch->options->inputs[index];
    const std::string& output = batch->outputs[index];
    // A drawing goes to its own decode; one bitmap alone, and --bitmap, stay on this path.
    DrawingFile drawing;
    const bool is_drawing = drawing.Open(input);
    if (!batch->options->drawing.bitmap) {
        if (is_drawing) {
            RecordFacts(drawing.drawing().version, "drawing", DrawingWidthInches(drawing.drawing()),
                        DrawingHeightInches(drawing.drawing()));
            return DecodePage(batch, index, drawing);
        }
        if (RefusedDrawing(input, drawing)) return false;
        // As SVG, a picture of bitmaps alone is a page of just its bitmaps, at their placement's size.
        if (batch->formats[index]->make == nullptr && drawing.read() && !drawing.drawing().bitmaps.empty()) {
            FitPageToBitmaps(drawing.mutable_drawing());
            return DecodePage(batch, index, drawing);
        }
    }
    if (drawing.read() && HoldsNothingDrawable(drawing.drawing())) {
        ReportFailure(input, NothingDrawable(drawing.bytes(), drawing.size()));
        return false;
    }
    // A first bitmap of 24 bits is more than the modules' palette rows carry: decoded here.
    if (drawing.bytes() != nullptr && HoldsRgbBitmap(drawing.bytes(), drawing.size())) {
        RgbBitmapSize found;
        const bool sized = FindRgbBitmap(drawing.bytes(), drawing.size(), &found);
        if (sized) RecordFacts(2, "raster", found.width, found.height);
        const DrawingForm form = batch->formats[index]->drawing;
        const bool page_format = batch->formats[index]->make == nullptr || form == DRAWING_PDF || form == DRAWING_PS ||
                                 form == DRAWING_EPS;
        // As SVG, PDF or PostScript the bitmap is a page of its own, drawn through the renderer.
        if (!batch->options->drawing.bitmap && page_format && sized &&
            BitmapAlonePage(drawing.bytes(), drawing.size(), (int32_t)found.width, (int32_t)found.height,
                            (int32_t)found.x_dpi, (int32_t)found.y_dpi, drawing.mutable_drawing())) {
            return DecodePage(batch, index, drawing);
        }
        if (RefusedSvg(input, *batch->formats[index])) return false;
        RgbDecode how;
        how.max_pixels = batch->options->max_pixels;
        how.threads = batch->threads_per_file;
        return DecodeRgbBitmapFile(how, input, drawing.bytes(), drawing.size(), output, *batch->formats[index]);
    }
    FileInfoRecord info;
    std::string failure;
    const Module* module = QueryInfo(batch->modules, input, &info, &failure);
    if (module == nullptr) {
        ReportFailure(input, failure);
        return false;
    }
    RecordFacts(module->version, "raster", info.Width, info.Height);
    // A raster file that only the modules read is, as SVG, the page of its bitmap alone, as
    // every raster file is; a placed bitmap asked for by --bitmap has no page.
    if (!batch->options->drawing.bitmap && batch->formats[index]->make == nullptr && drawing.bytes() != nullptr &&
        BitmapAlonePage(drawing.bytes(), drawing.size(), info.Width, info.Height, info.XResolution, info.YResolution,
                        drawing.mutable_drawing())) {
        return DecodePage(batch, index, drawing);
    }
    if (RefusedSvg(input, *batch->formats[index])) return false;
    if (info.Width <= 0 || info.Height <= 0) {
        ReportFailure(input, "the bitmap has no pixels (" + std::to_string(info.Width) + " x " +
                                 std::to_string(info.Height) + "); nothing to write");
        return false;
    }
    if (!WithinPixelLimit(batch->options->max_pixels, (uint64_t)info.Width, (uint64_t)info.Height, &failure)) {
        ReportFailure(input, failure);
        return false;
    }

    // --width/--height scale the picture; the pixel limit holds for what is written too.
    int32_t out_width = info.Width, out_height = info.Height;
    ScaledSize(info.Width, info.Height, batch->options->drawing.width, batch->options->drawing.height, &out_width,
               &out_height);
    if (!WithinPixelLimit(batch->options->max_pixels, (uint64_t)out_width, (uint64_t)out_height, &failure)) {
        ReportFailure(input, failure);
        return false;
    }

    DecodeJob job;
    job.input = input;
    job.scaled = out_width != info.Width || out_height != info.Height;
    if (job.scaled) StartNearestScaler(&job.scaler, info.BitsPerPixel, info.Width, info.Height, out_width, out_height);
    job.format = batch->formats[index];
    job.threads = batch->threads_per_file;
    job.width = info.Width;
    job.height = info.Height;
    job.depth = info.BitsPerPixel;
    RowsLoadTarget(&job.target, info);

    job.document = batch->document;
    SafeOutput temporary;
    int fd = STDOUT_FILENO;
    // A page of a document writes nothing of its own: the document's writer does, at its end.
    const bool own_output = output != "-" && job.document == nullptr;
    if (own_output) {
        if (!temporary.Create(output, WRITE_STREAM, &failure)) {
            ReportFailure(input, failure);
            return false;
        }
        fd = temporary.fd();
    }
    BufferedWriter writer(fd);
    job.writer = &writer;

    LoadRequest request = RowsLoadRequest(input.c_str(), &job.target.descriptor, DecodeRow, &job, READ_BUFFER_SIZE);
    int32_t result = module->load(&request);

    bool ok = result == RESULT_SUCCESS && job.started && job.rows == job.height;
    if (ok && !job.output->End()) {
        ok = false;
        failure = job.output->Failure();
    }
    if (ok && !writer.Flush()) {
        ok = false;
        failure = WriterFailure(writer);
    }
    // Under --strict the warning comes before the commit it refuses.
    if (ok && job.gray_warning && StrictMode()) ReportWarning(input, "the file has no color map; its pixels are shown as grays");
    if (ok && own_output && !CommitOutput(&temporary, output, &failure)) ok = false;
    if (!ok) {
        writer.Wait();  // the temporary is closed only when no write to it is in flight
        temporary.Abandon();
        if (failure.empty()) {
            if (result != RESULT_SUCCESS) {
                const bool scanned = job.target.descriptor.RowLayout == ROW_LAYOUT_TOP_FIRST;
                failure = FailureCause(job.failure.empty() ? DescribeLoadResult(result, scanned, job.depth) : job.failure,
                                       result);
            } else {
                failure = "the file delivered " + std::to_string(job.rows) + " of " +
                          std::to_string(job.height) + " rows";
            }
        }
        ReportFailure(input, failure);
    }
    if (ok && job.gray_warning && !StrictMode()) ReportWarning(input, "the file has no color map; its pixels are shown as grays");
    return ok;
}

bool DecodeOne(size_t index, void* context) {
    DecodeBatch* batch = (DecodeBatch*)context;
    try {
        return DecodeFile(batch, index);
    } catch (const std::bad_alloc&) {
        ReportFailure(batch->options->inputs[index], "out of memory");
        return false;
    }
}

// The cores shared out among the files converted at once, never more than --threads asks.
int ThreadsPerFile(const BatchOptions& options) {
    const size_t at_once = std::min(options.inputs.size(), (size_t)std::max(options.jobs, 1));
    const int cores = UsableCpus();
    int threads = std::max(cores / (int)std::max(at_once, (size_t)1), 1);
    if (options.threads > 0 && options.threads < threads) threads = options.threads;
    return threads;
}

bool WriteToWriter(void* context, const uint8_t* bytes, size_t size) {
    return ((BufferedWriter*)context)->Write(bytes, size);
}

// Several inputs to one PDF or PostScript file: a page each, in the order given, one at a time.
// Inputs that fail are said and left out; the document is written when any page was had.
int DecodeToDocument(DecodeBatch* batch, DocumentKind kind) {
    const BatchOptions& options = *batch->options;
    std::string why;
    SafeOutput temporary;
    if (!temporary.Create(options.output, WRITE_STREAM, &why)) {
        ReportFailure(options.output, why);
        return 1;
    }
    BufferedWriter writer(temporary.fd());
    CairoDocument document;
    bool ok = document.Start(kind, WriteToWriter, &writer, &why);
    size_t failures = 0;
    if (ok) {
        batch->document = &document;
        BatchOptions one_at_a_time = options;
        one_at_a_time.jobs = 1;
        failures = RunBatch(one_at_a_time, nullptr, DecodeOne, batch).failures;
        // An interrupted document is no document: nothing is left under its name.
        ok = failures < options.inputs.size() && !InterruptRequested() && document.Finish(&why);
        if (failures == options.inputs.size()) why = "no input made a page";
        if (InterruptRequested()) why = "interrupted";
    }
    if (ok && !writer.Flush()) {
        ok = false;
        why = WriterFailure(writer);
    }
    if (ok && !CommitOutput(&temporary, options.output, &why)) ok = false;
    if (!ok) {
        writer.Wait();
        temporary.Abandon();
        ReportFailure(options.output, why);
    }
    PrintSummary("decoded", options.inputs.size(), failures);
    return ok && failures == 0 ? 0 : 1;
}

}  // namespace

int RunDecode(const BatchOptions& options, const std::string& format_name) {
    DecodeBatch batch;
    batch.options = &options;
    for (size_t i = 0; i < options.inputs.size(); ++i) {
        const OutputFormat* format;
        if (options.output == "-") {
            format = format_name.empty() ? &StreamFormat() : FormatByName(format_name);
        } else if (options.output.empty() || IsDirectory(options.output)) {
            format = format_name.empty() ? &DefaultFormat() : FormatByName(format_name);
        } else {
            format = format_name.empty() ? FormatByExtension(LowerExtension(options.output)) : FormatByName(format_name);
            if (format == nullptr) format = &DefaultFormat();  // main refused such names already
        }
        batch.outputs.push_back(PlannedOutput(options, i, format->extension));
        batch.formats.push_back(format);
    }
    std::string why;
    // Several inputs into one PDF or PostScript file are its pages, not outputs that clash.
    const bool one_document = options.inputs.size() > 1 && !batch.outputs.empty() &&
                              batch.outputs[0] == options.output && ManyPages(*batch.formats[0]);
    // Refused before anything is written: a usage error.
    if (!one_document && !OutputsApart(options, batch.outputs, &why)) return SayUsage("decode", why);
    if (!MakeOutputFolders(options, batch.outputs, &why)) {
        fprintf(stderr, "wpg: %s\n", why.c_str());
        return 1;
    }
    const ModuleList* modules = LoadModulesOrSay();
    if (modules == nullptr) return 1;
    batch.modules = modules;
    batch.threads_per_file = ThreadsPerFile(options);
    if (one_document) return DecodeToDocument(&batch, batch.formats[0]->drawing == DRAWING_PDF ? DOCUMENT_PDF : DOCUMENT_PS);
    const BatchCount count = RunBatch(options, &batch.outputs, DecodeOne, &batch);
    PrintSummary("decoded", options.inputs.size(), count.failures, count.skipped);
    return count.failures == 0 ? 0 : 1;
}
