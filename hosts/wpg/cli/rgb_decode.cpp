#include "hosts/wpg/cli/rgb_decode.h"

#include "hosts/wpg/cli/output_file.h"
#include "hosts/wpg/cli/report.h"
#include "platform/drawing/rgb_bitmap.h"
#include "platform/host/pixel_limit.h"
#include "platform/host/result_words.h"

namespace {

struct PpmRows {
    BufferedWriter* writer;
    std::string* why;
    size_t row_bytes;
};

bool TakePpmRow(void* context, uint32_t, const uint8_t* row) {
    PpmRows* rows = (PpmRows*)context;
    if (rows->writer->Write(row, rows->row_bytes)) return true;
    *rows->why = DescribeWriteError(rows->writer->error());
    return false;
}

// The header, then each row as the decode gives it.
bool WritePpm(const uint8_t* bytes, size_t size, uint64_t max_pixels, BufferedWriter* writer, std::string* why) {
    RgbBitmapSize found;
    if (!FindRgbBitmap(bytes, size, &found)) return *why = "its bitmap data record is missing or cut short", false;
    const std::string header = "P6\n" + std::to_string(found.width) + " " + std::to_string(found.height) + "\n255\n";
    if (!writer->Write(header.data(), header.size())) return *why = DescribeWriteError(writer->error()), false;
    PpmRows rows = {writer, why, (size_t)found.width * 3};
    return DecodeRgbRows(bytes, size, max_pixels, &found, TakePpmRow, &rows, why);
}

}  // namespace

bool DecodeRgbBitmapFile(const RgbDecode& how, const std::string& input, const uint8_t* bytes, size_t size,
                         const std::string& output, const OutputFormat& format) {
    if (format.drawing != DRAWING_RGBA && format.drawing != DRAWING_RGB) {
        ReportFailure(input, "a bitmap of 24 bits per pixel is in color: wpg writes it as PNG or PPM");
        return false;
    }
    // Refused before an output is made: a bitmap the decode cannot start on, or past the limit.
    RgbBitmapSize found;
    std::string why;
    if (!FindRgbBitmap(bytes, size, &found)) {
        ReportFailure(input, "its bitmap data record is missing or cut short");
        return false;
    }
    if (!WithinPixelLimit(how.max_pixels, found.width, found.height, &why)) {
        ReportFailure(input, why);
        return false;
    }
    return WriteOutputFile(input, output, [&](BufferedWriter* writer, std::string* failure) {
        if (format.drawing == DRAWING_RGB) return WritePpm(bytes, size, how.max_pixels, writer, failure);
        if (WriteRgbBitmapPng(bytes, size, how.max_pixels, how.threads, writer, failure)) return true;
        if (writer->failed()) *failure = DescribeWriteError(writer->error());
        return false;
    });
}
