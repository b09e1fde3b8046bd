// The Qt image handler for WPG files: reads WPG 1 and WPG 2 rasters through the filter modules'
// fltInfo and fltLoad over a memory file of our kernel holding the device's bytes, reads WPG
// drawings through the drawing library's C API (wpgdraw/wpgdraw.h), and writes WPG 1 files
// through fltSave with wpg encode's color rule.
//
// Contract: read() gives Format_Indexed8 at the file's size with the file's colors (grays for a
// file without a color map) and its resolution as dots per meter, then applies ClipRect and
// ScaledSize (the clip in the file's pixels, the scale after it, as Qt's own handlers do).
// A drawing is rendered at ScaledSize when one is set, else at 96 dpi (Size), as Format_ARGB32
// on a transparent page, the pixels `wpg decode --width W --height H` gives; ClipRect cuts that
// render. A file past the pixel limit (268435456 pixels; WPG_MAX_PIXELS raises or lowers it, 0 lifts
// it) is refused before anything is allocated. write() refuses an image with more colors than
// the depth asked for ("depth" through QImageWriter::setSubType, "1", "4" or "8") holds, naming
// the count. Every failure leaves a message in errorString() and says it as a qWarning, the
// only channel QImageReader leaves a handler.
#ifndef WPG_HOSTS_QT_WPG_IMAGE_HANDLER_H
#define WPG_HOSTS_QT_WPG_IMAGE_HANDLER_H

#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>

#include "wpgdraw/wpgdraw.h"

class WpgImageHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage* image) override;
    bool write(const QImage& image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;

    // Whether the device's next bytes are a WPG header; leaves the device where it was.
    static bool CanRead(QIODevice* device);
    QString errorString() const { return error_; }

private:
    // read() and write() without the warning Qt programs see on failure.
    bool Read(QImage* image);
    bool Write(const QImage& image);
    bool ReadDrawing(const wpgdraw_drawing* drawing, QImage* image);
    // A 24-bit bitmap, which the modules do not read (wpgdraw_rgb_bitmap_info), at its pixels.
    bool ReadRgbBitmap(const QByteArray& bytes, uint32_t width, uint32_t height, uint32_t x_dpi, uint32_t y_dpi,
                       QImage* image);
    bool ReadHeader() const;

    QSize scaled_size_;
    QRect clip_rect_;
    QByteArray sub_type_;
    mutable bool header_read_ = false;
    mutable QSize size_;
    mutable QString error_;
};

#endif
