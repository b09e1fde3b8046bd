// wpg decode's PDF, PostScript and EPS outputs of a raster image, as ImageOutputs: the rows held
// as the image's pixels, then one page of them at the image's resolution (platform/drawing's
// cairo_document.h), written through the BufferedWriter, or added to a document of several
// inputs (document_page_output.h).
#include <stdlib.h>
#include <string.h>

#include "hosts/wpg/image/image_output.h"
#include "platform/drawing/cairo_document.h"

namespace {

bool WriteToWriter(void* context, const uint8_t* bytes, size_t size) {
    return ((BufferedWriter*)context)->Write(bytes, size);
}

class DocumentImageOutput : public ImageOutput {
public:
    explicit DocumentImageOutput(DocumentKind kind, CairoDocument* shared = nullptr) : kind_(kind), shared_(shared) {}
    ~DocumentImageOutput() override { free(pixels_); }
    bool Start(BufferedWriter* writer, const OutputPicture& picture) override {
        writer_ = writer;
        picture_ = picture;
        if (picture.depth != 1 && picture.depth != 4 && picture.depth != 8) {
            return why_ = "a document takes images of 1, 4 or 8 bits per pixel", false;
        }
        if (picture.width <= 0 || picture.height <= 0 || picture.width > 32767 || picture.height > 32767) {
            return why_ = "a document takes images of 1 to 32767 pixels a side", false;
        }
        stride_ = (size_t)picture.width * 4;
        pixels_ = (uint8_t*)malloc(stride_ * (size_t)picture.height);
        if (pixels_ == nullptr) return why_ = "out of memory for the image", false;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* k = picture.colors != nullptr ? picture.colors[i] : nullptr;
            const uint32_t gray = (uint32_t)(i * 255 / ((1 << picture.depth) - 1 > 0 ? (1 << picture.depth) - 1 : 1)) & 255;
            colors_[i] = 0xFF000000u | (k != nullptr ? (uint32_t)k[0] << 16 | (uint32_t)k[1] << 8 | k[2]
                                                     : gray << 16 | gray << 8 | gray);
        }
        return true;
    }
    bool Row(const uint8_t* row) override {
        if (rows_ >= picture_.height) return true;
        uint32_t* to = (uint32_t*)(pixels_ + (size_t)rows_ * stride_);
        const int depth = picture_.depth;
        for (int32_t x = 0; x < picture_.width; ++x) {
            const size_t bit = (size_t)x * depth;
            const uint32_t index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            to[x] = colors_[index];
        }
        ++rows_;
        return true;
    }
    bool End() override {
        if (shared_ != nullptr) {
            return shared_->ImagePage(pixels_, stride_, picture_.width, picture_.height, picture_.x_dpi, picture_.y_dpi,
                                      &why_);
        }
        CairoDocument document;
        return document.Start(kind_, WriteToWriter, writer_, &why_) &&
               document.ImagePage(pixels_, stride_, picture_.width, picture_.height, picture_.x_dpi, picture_.y_dpi,
                                  &why_) &&
               document.Finish(&why_);
    }
    std::string Failure() const override { return why_; }

private:
    DocumentKind kind_;
    CairoDocument* shared_;  // the document of several inputs this is a page of, or null
    BufferedWriter* writer_ = nullptr;
    OutputPicture picture_;
    uint8_t* pixels_ = nullptr;
    size_t stride_ = 0;
    int32_t rows_ = 0;
    uint32_t colors_[256];
    std::string why_;
};

}  // namespace

std::unique_ptr<ImageOutput> MakePdfImageOutput() { return std::unique_ptr<ImageOutput>(new DocumentImageOutput(DOCUMENT_PDF)); }
std::unique_ptr<ImageOutput> MakePsImageOutput() { return std::unique_ptr<ImageOutput>(new DocumentImageOutput(DOCUMENT_PS)); }
std::unique_ptr<ImageOutput> MakeEpsImageOutput() { return std::unique_ptr<ImageOutput>(new DocumentImageOutput(DOCUMENT_EPS)); }

std::unique_ptr<ImageOutput> MakeDocumentPageOutput(CairoDocument* document) {
    return std::unique_ptr<ImageOutput>(new DocumentImageOutput(DOCUMENT_PDF, document));
}
