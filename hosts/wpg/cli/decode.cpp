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
#include "hosts/wpg/cli/drawing_decode.h"
#include "hosts/wpg/cli/drawing_info.h"
#include "hosts/wpg/cli/file_info.h"
#include "hosts/wpg/cli/file_kind.h"
#include "hosts/wpg/cli/module_loader.h"
#include "hosts/wpg/cli/paths.h"
#include "hosts/wpg/image/document_page_output.h"
#include "hosts/wpg/image/output_format.h"
#include "hosts/wpg/cli/report.h"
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
    picture.width = job->width;
    picture.height = job->height;
    picture.depth = job->depth;
    picture.colors = job->colors;
    picture.color_count = job->color_count;
    picture.x_dpi = job->target.descriptor.XResolution;
    picture.y_dpi = job->target.descriptor.YResolution;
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
    if (!job->output->Row(row)) {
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

bool DecodeFile(DecodeBatch* batch, size_t index) {
    const std::string& input = batch->options->inputs[index];
    const std::string& output = batch->outputs[index];
    // A drawing goes to its own decode; one bitmap alone, and --bitmap, stay on this path.
    if (!batch->options->drawing.bitmap) {
        DrawingFile drawing;
        if (drawing.Open(input)) {
            if (batch->document != nullptr) return AddDrawingPage(DrawingHow(*batch), input, drawing, batch->document);
            return DecodeDrawing(DrawingHow(*batch), input, drawing, output, *batch->formats[index]);
        }
        if (RefusedDrawing(input, drawing)) return false;
        // As SVG, a picture of bitmaps alone is a page of just its bitmaps, at their placement's size.
        if (batch->formats[index]->make == nullptr && drawing.read() && !drawing.drawing().bitmaps.empty()) {
            FitPageToBitmaps(drawing.mutable_drawing());
            return DecodeDrawing(DrawingHow(*batch), input, drawing, output, *batch->formats[index]);
        }
    }
    FileInfoRecord info;
    std::string failure;
    const Module* module = QueryInfo(batch->modules, input, &info, &failure);
    if (module == nullptr) {
        ReportFailure(input, failure);
        return false;
    }
    // A file that only the modules read, and a placed bitmap asked for by --bitmap, have no page
    // to write as SVG; what the modules refuse has said why above.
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

    DecodeJob job;
    job.input = input;
    job.format = batch->formats[index];
    job.threads = batch->threads_per_file;
    job.width = info.Width;
    job.height = info.Height;
    job.depth = info.BitsPerPixel;
    memset(&job.target, 0, sizeof job.target);
    job.target.descriptor.Width = info.Width;
    job.target.descriptor.Height = info.Height;
    job.target.descriptor.BitsPerPixel = info.BitsPerPixel;
    job.target.descriptor.RowLayout = 0;  // the load sets it to ROW_LAYOUT_TOP_FIRST once its scan succeeded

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
    if (ok && own_output && !temporary.Commit(&failure)) ok = false;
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
    if (ok && job.gray_warning) ReportWarning(input, "the file has no color map; its pixels are shown as grays");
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
    const int cores = std::max((int)std::thread::hardware_concurrency(), 1);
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
        failures = RunBatch(options.inputs, 1, DecodeOne, batch);
        // An interrupted document is no document: nothing is left under its name.
        ok = failures < options.inputs.size() && !InterruptRequested() && document.Finish(&why);
        if (failures == options.inputs.size()) why = "no input made a page";
        if (InterruptRequested()) why = "interrupted";
    }
    if (ok && !writer.Flush()) {
        ok = false;
        why = WriterFailure(writer);
    }
    if (ok && !temporary.Commit(&why)) ok = false;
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
    const ModuleList* modules = LoadModulesOrSay();
    if (modules == nullptr) return 1;
    DecodeBatch batch;
    batch.modules = modules;
    batch.options = &options;
    for (const std::string& input : options.inputs) {
        const OutputFormat* format;
        std::string output;
        if (options.output == "-") {
            output = "-";
            format = format_name.empty() ? &StreamFormat() : FormatByName(format_name);
        } else if (options.output.empty() || IsDirectory(options.output)) {
            format = format_name.empty() ? &DefaultFormat() : FormatByName(format_name);
            std::string named = ReplaceExtension(input, format->extension);
            output = options.output.empty() ? named : options.output + "/" + BaseName(named);
        } else {
            output = options.output;
            format = format_name.empty() ? FormatByExtension(LowerExtension(output)) : FormatByName(format_name);
            if (format == nullptr) format = &DefaultFormat();  // main refused such names already
        }
        batch.outputs.push_back(output);
        batch.formats.push_back(format);
    }
    batch.threads_per_file = ThreadsPerFile(options);
    if (options.inputs.size() > 1 && !batch.outputs.empty() && batch.outputs[0] == options.output &&
        ManyPages(*batch.formats[0])) {
        return DecodeToDocument(&batch, batch.formats[0]->drawing == DRAWING_PDF ? DOCUMENT_PDF : DOCUMENT_PS);
    }
    size_t failures = RunBatch(options.inputs, options.jobs, DecodeOne, &batch);
    PrintSummary("decoded", options.inputs.size(), failures);
    return failures == 0 ? 0 : 1;
}
