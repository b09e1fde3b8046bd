#include "hosts/wpg/drawing_decode.h"

#include <unistd.h>

#include <vector>

#include "drawing/svg_writer.h"
#include "hosts/wpg/buffered_writer.h"
#include "hosts/wpg/placed_bitmap.h"
#include "hosts/wpg/png_out.h"
#include "hosts/wpg/report.h"
#include "hosts/wpg/results.h"
#include "hosts/wpg/safe_output.h"
#include "hosts/wpg/svg_render.h"

namespace {

struct BitmapSource {
    const DrawingDecode* how;
    const DrawingFile* file;
};

bool BitmapPng(void* context, const Drawing& drawing, uint32_t index, std::string* png, std::string* why) {
    const BitmapSource* source = (const BitmapSource*)context;
    std::vector<uint8_t> wpg;
    return PlacedBitmapFile(source->file->bytes(), source->file->size(), drawing.version, drawing.bitmaps[index],
                            &wpg, why) &&
           PlacedBitmapPng(source->how->modules, wpg, source->how->max_pixels, png, why);
}

bool WriteRendered(const SvgRender& render, const RenderSize& size, OutputFormat format,
                   const DrawingDecode& how, BufferedWriter* writer, std::string* why) {
    const DrawingOptions& options = *how.options;
    if (format == FORMAT_PPM) {
        const std::string header = "P6\n" + std::to_string(size.width) + " " + std::to_string(size.height) + "\n255\n";
        if (!writer->Write(header.data(), header.size())) return *why = DescribeWriteError(writer->error()), false;
        // Flattened on white unless --background names another color.
        const uint8_t white[3] = {255, 255, 255};
        const uint8_t* color = options.background ? options.background_color : white;
        for (int32_t y = 0; y < size.height; ++y) {
            uint8_t* to = writer->Reserve((size_t)size.width * 3);
            if (to == nullptr) return *why = DescribeWriteError(writer->error()), false;
            render.RowOver(y, color, to);
            writer->Commit((size_t)size.width * 3);
        }
        return true;
    }
    PngOutput png;
    PngPicture picture;
    picture.width = size.width;
    picture.height = size.height;
    picture.channels = options.background ? 3 : 4;
    picture.x_dpi = size.x_dpi;
    picture.y_dpi = size.y_dpi;
    picture.threads = how.threads;
    std::vector<uint8_t> row((size_t)size.width * 4);
    bool ok = png.Start(writer, picture);
    for (int32_t y = 0; ok && y < size.height; ++y) {
        if (options.background) {
            render.RowOver(y, options.background_color, row.data());
        } else {
            render.RowRgba(y, row.data());
        }
        ok = png.Row(row.data());
    }
    if (ok) ok = png.End();
    if (!ok) *why = writer->failed() ? DescribeWriteError(writer->error()) : "PNG writer: " + png.error();
    return ok;
}

}  // namespace

bool DrawingSvg(const DrawingDecode& how, const std::string& input, const DrawingFile& file, std::string* svg,
                std::string* why) {
    BitmapSource source = {&how, &file};
    SvgOptions options;
    options.bitmap_png = BitmapPng;
    options.context = &source;
    std::vector<std::string> warnings;
    const bool ok = WriteSvg(file.drawing(), options, svg, &warnings, why);
    for (const std::string& line : warnings) ReportWarning(input, line);
    return ok;
}

bool DecodeDrawing(const DrawingDecode& how, const std::string& input, const DrawingFile& file,
                   const std::string& output, OutputFormat format) {
    for (const std::string& line : file.drawing().warnings) ReportWarning(input, line);
    std::string why;
    if (format != FORMAT_SVG && format != FORMAT_PNG && format != FORMAT_PPM) {
        ReportFailure(input, "a drawing renders in color: wpg writes it as SVG, PNG or PPM");
        return false;
    }
    RenderSize size;
    if (format != FORMAT_SVG && !ChooseRenderSize(file.drawing(), *how.options, how.max_pixels, &size, &why)) {
        ReportFailure(input, why);
        return false;
    }
    std::string svg;
    if (!DrawingSvg(how, input, file, &svg, &why)) {
        ReportFailure(input, why);
        return false;
    }
    SvgRender render;
    if (format != FORMAT_SVG) {
        if (!render.Render(svg, file.drawing(), size, &why)) {
            ReportFailure(input, why);
            return false;
        }
        std::string().swap(svg);
    }

    SafeOutput temporary;
    int fd = STDOUT_FILENO;
    if (output != "-") {
        if (!temporary.Create(output, WRITE_STREAM, &why)) {
            ReportFailure(input, why);
            return false;
        }
        fd = temporary.fd();
    }
    BufferedWriter writer(fd);
    bool ok;
    if (format == FORMAT_SVG) {
        ok = writer.Write(svg.data(), svg.size());
        if (!ok) why = DescribeWriteError(writer.error());
    } else {
        ok = WriteRendered(render, size, format, how, &writer, &why);
    }
    if (ok && !writer.Flush()) {
        ok = false;
        why = DescribeWriteError(writer.error());
    }
    if (ok && output != "-" && !temporary.Commit(&why)) ok = false;
    if (!ok) {
        writer.Wait();
        temporary.Abandon();
        ReportFailure(input, why);
    }
    return ok;
}
