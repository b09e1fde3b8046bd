// wpg decode's netpbm outputs (netpbm_out.h: PPM, PGM, PBM) as ImageOutputs.
#include "hosts/wpg/image/image_output.h"
#include "hosts/wpg/image/netpbm_out.h"

namespace {

// Start lets the expander check the image and writes the header, Row expands straight into the
// writer's buffer, and End adds nothing because these formats have no trailer. Only a refused
// Start can fill why_, so after a write error Failure() is empty and the writer holds the cause.
class NetpbmImageOutput : public ImageOutput {
public:
    explicit NetpbmImageOutput(NetpbmKind kind) : kind_(kind) {}
    bool Start(BufferedWriter* writer, const OutputPicture& picture) override {
        writer_ = writer;
        if (!expander_.Start(kind_, picture.width, picture.depth, picture.colors, picture.color_count, &why_)) {
            return false;
        }
        const std::string header = expander_.Header(picture.height);
        return writer_->Write(header.data(), header.size());
    }
    bool Row(const uint8_t* row) override {
        // The slack is reserved because Expand may store past the row's end, but only the row's
        // own bytes are committed, so the spare ones never count as output.
        uint8_t* to = writer_->Reserve(expander_.RowBytes() + PixelExpander::kSlack);
        if (to == nullptr) return false;
        expander_.Expand(row, to);
        writer_->Commit(expander_.RowBytes());
        return true;
    }
    bool End() override { return true; }
    std::string Failure() const override { return why_; }

private:
    NetpbmKind kind_;
    BufferedWriter* writer_ = nullptr;
    PixelExpander expander_;
    std::string why_;  // the image does not fit the format
};

}  // namespace

std::unique_ptr<ImageOutput> MakePpmImageOutput() { return std::unique_ptr<ImageOutput>(new NetpbmImageOutput(NETPBM_PPM)); }
std::unique_ptr<ImageOutput> MakePgmImageOutput() { return std::unique_ptr<ImageOutput>(new NetpbmImageOutput(NETPBM_PGM)); }
std::unique_ptr<ImageOutput> MakePbmImageOutput() { return std::unique_ptr<ImageOutput>(new NetpbmImageOutput(NETPBM_PBM)); }
