#include "hosts/wpg/cli/rgb_decode.h"

#include "hosts/wpg/cli/output_file.h"
#include "hosts/wpg/cli/report.h"
#include "platform/drawing/rgb_bitmap.h"
#include "platform/host/result_words.h"

namespace {

bool WritePpm(const RgbBitmap& bitmap, BufferedWriter* writer, std::string* why) {
    const std::string header = "P6\n" + std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + "\n255\n";
    if (!writer->Write(header.data(), header.size()) || !writer->Write(bitmap.pixels.data(), bitmap.pixels.size())) {
        return *why = DescribeWriteError(writer->error()), false;
    }
    return true;
}

}  // namespace

bool DecodeRgbBitmapFile(const RgbDecode& how, const std::string& input, const uint8_t* bytes, size_t size,
                         const std::string& output, const OutputFormat& format) {
    if (format.drawing != DRAWING_RGBA && format.drawing != DRAWING_RGB) {
        ReportFailure(input, "a bitmap of 24 bits per pixel is in color: wpg writes it as PNG or PPM");
        return false;
    }
    RgbBitmap bitmap;
    std::string why;
    if (!DecodeRgbBitmap(bytes, size, how.max_pixels, &bitmap, &why)) {
        ReportFailure(input, why);
        return false;
    }
    return WriteOutputFile(input, output, [&](BufferedWriter* writer, std::string* failure) {
        if (format.drawing == DRAWING_RGB) return WritePpm(bitmap, writer, failure);
        if (WriteRgbBitmapPng(bitmap, how.threads, writer, failure)) return true;
        if (writer->failed()) *failure = DescribeWriteError(writer->error());
        return false;
    });
}
