#include "hosts/wpg/cli/drawing_decode.h"

#include <vector>

#include "hosts/wpg/cli/file_record.h"
#include "hosts/wpg/cli/output_file.h"
#include "hosts/wpg/cli/report.h"
#include "hosts/wpg/image/png_out.h"
#include "hosts/wpg/io/buffered_writer.h"
#include "platform/drawing/drawing_svg.h"
#include "platform/drawing/cairo_document.h"
#include "platform/drawing/cairo_render.h"
#include "platform/drawing/placed_bitmap_surface.h"
#include "platform/drawing/render_cost.h"
#include "platform/host/pixel_limit.h"
#include "platform/host/result_words.h"

namespace {

// Row y composited over a colour that lets some light through: straight RGBA, as the PNG holds it.
bool RowOverSeeThrough(CairoRaster& render, int32_t y, int32_t width, const uint8_t color[3], uint8_t alpha,
                       uint8_t* row) {
    if (!render.RowRgba(y, row)) return false;
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = row + (size_t)x * 4;
        const uint32_t a = p[3], under = (uint32_t)alpha * (255 - a);  // both in 255ths squared
        const uint32_t total = a * 255 + under;
        for (int c = 0; c < 3; ++c) p[c] = total == 0 ? 0 : (uint8_t)((p[c] * a * 255 + color[c] * under + total / 2) / total);
        p[3] = (uint8_t)((total + 127) / 255);
    }
    return true;
}

// A see-through background on a picture with no alpha (PPM): its colour over white.
void OverWhite(const uint8_t color[3], uint8_t alpha, uint8_t out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = (uint8_t)((color[c] * alpha + 255 * (255 - alpha) + 127) / 255);
}

bool WriteRendered(CairoRaster& render, const RenderSize& size, DrawingForm form,
                   const DrawingDecode& how, BufferedWriter* writer, std::string* why) {
    const DrawingOptions& options = *how.options;
    if (form == DRAWING_RGB) {
        const std::string header = "P6\n" + std::to_string(size.width) + " " + std::to_string(size.height) + "\n255\n";
        if (!writer->Write(header.data(), header.size())) return *why = DescribeWriteError(writer->error()), false;
        // Flattened on white unless --background names another color.
        uint8_t color[3] = {255, 255, 255};
        if (options.background) OverWhite(options.background_color, options.background_alpha, color);
        for (int32_t y = 0; y < size.height; ++y) {
            uint8_t* to = writer->Reserve((size_t)size.width * 3);
            if (to == nullptr) return *why = DescribeWriteError(writer->error()), false;
            if (!render.RowOver(y, color, to)) return *why = render.failure(), false;
            writer->Commit((size_t)size.width * 3);
        }
        return true;
    }
    PngOutput png;
    PngPicture picture;
    picture.width = size.width;
    picture.height = size.height;
    const bool opaque = options.background && options.background_alpha == 255;
    picture.channels = opaque ? 3 : 4;
    picture.x_dpi = size.x_dpi;
    picture.y_dpi = size.y_dpi;
    picture.threads = how.threads;
    std::vector<uint8_t> row((size_t)size.width * 4);
    bool ok = png.Start(writer, picture);
    bool drawn = true;
    for (int32_t y = 0; ok && drawn && y < size.height; ++y) {
        if (opaque) {
            drawn = render.RowOver(y, options.background_color, row.data());
        } else if (options.background) {
            drawn = RowOverSeeThrough(render, y, size.width, options.background_color, options.background_alpha, row.data());
        } else {
            drawn = render.RowRgba(y, row.data());
        }
        ok = drawn && png.Row(row.data());
    }
    if (!drawn) return *why = render.failure(), false;
    if (ok) ok = png.End();
    if (!ok) *why = writer->failed() ? DescribeWriteError(writer->error()) : "PNG writer: " + png.error();
    return ok;
}

bool WriteToWriter(void* context, const uint8_t* bytes, size_t size) {
    return ((BufferedWriter*)context)->Write(bytes, size);
}

DocumentKind DocumentOf(DrawingForm form) {
    return form == DRAWING_PDF ? DOCUMENT_PDF : form == DRAWING_PS ? DOCUMENT_PS : DOCUMENT_EPS;
}

PlacedBitmapSource BitmapsOf(const DrawingDecode& how, const DrawingFile& file) {
    PlacedBitmapSource source;
    source.modules = how.modules;
    source.bytes = file.bytes();
    source.size = file.size();
    source.max_pixels = how.max_pixels;
    return source;
}

// The drawing as a document of one page, its warnings said.
bool WriteDocument(const DrawingDecode& how, const std::string& input, const DrawingFile& file, DrawingForm form,
                   BufferedWriter* writer, std::string* why) {
    const PlacedBitmapSource source = BitmapsOf(how, file);
    std::vector<std::string> warnings;
    CairoDocument document;
    const bool ok = document.Start(DocumentOf(form), WriteToWriter, writer, why) &&
                    document.DrawingPage(PlacedBitmapDrawSource(source, file.drawing()), &warnings, why) &&
                    document.Finish(why);
    for (const std::string& line : warnings) ReportWarning(input, line);
    if (!ok && writer->failed()) *why = DescribeWriteError(writer->error());
    return ok;
}

// The SVG with its placed bitmaps through the modules, its warnings said.
bool SayDrawingSvg(const DrawingDecode& how, const std::string& input, const DrawingFile& file, std::string* svg,
                   std::string* why) {
    const PlacedBitmapSource source = BitmapsOf(how, file);
    std::vector<std::string> warnings;
    const bool ok = DrawingSvg(source, file.drawing(), svg, &warnings, why);
    for (const std::string& line : warnings) ReportWarning(input, line);
    return ok;
}

bool ChooseSize(const DrawingDecode& how, const Drawing& drawing, RenderSize* size, std::string* why) {
    RenderRequest request;
    request.dpi = how.options->dpi;
    request.width = how.options->width;
    request.height = how.options->height;
    return ChooseRenderSize(drawing, request, size, why) &&
           WithinPixelLimit(how.max_pixels, (uint64_t)size->width, (uint64_t)size->height, why);
}

}  // namespace

bool DecodeDrawing(const DrawingDecode& how, const std::string& input, const DrawingFile& file,
                   const std::string& output, const OutputFormat& format) {
    for (const std::string& line : file.drawing().warnings) ReportWarning(input, line);
    std::string why;
    if (format.drawing == DRAWING_REFUSED) {
        ReportFailure(input, "a drawing renders in color: wpg writes it as SVG, PNG, PPM, PDF, PS or EPS");
        return false;
    }
    const bool document = format.drawing == DRAWING_PDF || format.drawing == DRAWING_PS || format.drawing == DRAWING_EPS;
    const bool rendered = format.drawing != DRAWING_SVG && !document;
    RenderSize size;
    if (rendered && (!ChooseSize(how, file.drawing(), &size, &why) ||
                     !WithinRenderBudget(EstimateRenderCost(file.drawing(), size.width, size.height),
                                         how.options->max_render_cost, "--max-render-cost", &why))) {
        ReportFailure(input, why);
        return false;
    }
    std::string svg;
    CairoRaster render;
    // The render reads its bitmaps band by band as its rows are written: the source outlives it.
    const PlacedBitmapSource source = BitmapsOf(how, file);
    if (rendered) {
        std::vector<std::string> warnings;
        const bool drawn = render.Render(PlacedBitmapDrawSource(source, file.drawing()), size, &warnings, &why);
        for (const std::string& line : warnings) ReportWarning(input, line);
        if (!drawn) {
            ReportFailure(input, why);
            return false;
        }
    } else if (!document && !SayDrawingSvg(how, input, file, &svg, &why)) {
        ReportFailure(input, why);
        return false;
    }

    return WriteOutputFile(input, output, [&](BufferedWriter* writer, std::string* why) {
        if (document) return WriteDocument(how, input, file, format.drawing, writer, why);
        if (rendered) return WriteRendered(render, size, format.drawing, how, writer, why);
        if (!writer->Write(svg.data(), svg.size())) return *why = DescribeWriteError(writer->error()), false;
        return true;
    });
}

bool AddDrawingPage(const DrawingDecode& how, const std::string& input, const DrawingFile& file,
                    CairoDocument* document) {
    for (const std::string& line : file.drawing().warnings) ReportWarning(input, line);
    const PlacedBitmapSource source = BitmapsOf(how, file);
    std::vector<std::string> warnings;
    std::string why;
    const bool ok = document->DrawingPage(PlacedBitmapDrawSource(source, file.drawing()), &warnings, &why);
    for (const std::string& line : warnings) ReportWarning(input, line);
    if (!ok) ReportFailure(input, why);
    return ok;
}
