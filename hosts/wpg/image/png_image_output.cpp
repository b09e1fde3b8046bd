// wpg decode's PNG output (png_out.h) as an ImageOutput.
#include "hosts/wpg/image/image_output.h"
#include "hosts/wpg/image/png_out.h"

namespace {

class PngImageOutput : public ImageOutput {
public:
    bool Start(BufferedWriter* writer, const OutputPicture& picture) override {
        PngPicture png;
        png.width = picture.width;
        png.height = picture.height;
        png.depth = picture.depth;
        png.colors = picture.colors;
        png.color_count = picture.color_count;
        png.x_dpi = picture.x_dpi;
        png.y_dpi = picture.y_dpi;
        png.threads = picture.threads;
        return png_.Start(writer, png);
    }
    bool Row(const uint8_t* row) override { return png_.Row(row); }
    bool End() override { return png_.End(); }
    std::string Failure() const override { return "PNG writer: " + png_.error(); }

private:
    PngOutput png_;
};

}  // namespace

std::unique_ptr<ImageOutput> MakePngImageOutput() { return std::unique_ptr<ImageOutput>(new PngImageOutput); }
