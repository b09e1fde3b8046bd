// One output format of wpg decode, as decode drives it: Start with what the header says, then
// every packed row top first (1, 4 or 8 bits a pixel, high bits first, as the module delivers
// them), then End, each writing into the BufferedWriter. Each format is one file defining its
// ImageOutput and one line in output_format.cpp's table.
//
// Contract: a call that returns false leaves the output unusable. When the writer has failed
// decode names the write's error; else Failure() says why in words.
#ifndef WPG_HOSTS_WPG_IMAGE_OUTPUT_H
#define WPG_HOSTS_WPG_IMAGE_OUTPUT_H

#include <stdint.h>

#include <memory>
#include <string>

#include "hosts/wpg/io/buffered_writer.h"

struct OutputPicture {
    int32_t width = 0, height = 0, depth = 0;  // depth 1, 4 or 8
    const uint8_t (*colors)[3] = nullptr;      // red, green, blue of all 256 indices
    int32_t color_count = 0;                   // the entries the file defines
    int32_t x_dpi = 0, y_dpi = 0;              // 0 when not known
    int threads = 1;                           // the most a format may compress on
};

class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    virtual bool Start(BufferedWriter* writer, const OutputPicture& picture) = 0;
    virtual bool Row(const uint8_t* row) = 0;
    virtual bool End() = 0;
    virtual std::string Failure() const = 0;
};

typedef std::unique_ptr<ImageOutput> (*MakeImageOutput)();

#endif
