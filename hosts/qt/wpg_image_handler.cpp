#include "hosts/qt/wpg_image_handler.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include <QColor>
#include <QIODevice>
#include <QVariant>

#include "hosts/qt/wpg_qt_modules.h"
#include "platform/host/display_colors.h"
#include "platform/host/host_bitmap.h"
#include "platform/host/pixel_limit.h"
#include "platform/host/result_words.h"
#include "platform/host/save_colors.h"
#include "platform/host/load_request.h"
#include "wpgfilter/host_records.h"
#include "wpgfilter/memory_files.h"
#include "wpgfilter/result_codes.h"
#include "wpgdraw/wpgdraw.h"

namespace {

// Whole files are in memory: the module reads them in big pieces.
enum { READ_BUFFER_SIZE = 1 << 16, WPG_MOST = 65535 };
// How much of a sequential device the Size option may look at without reading it.
const qint64 kPeekForSize = 1 << 20;

const double kInchesPerMeter = 39.3700787;

// A memory file of the kernel under a name no other load or save uses, removed on the way out.
struct MemoryFile {
    std::string name;
    bool added = false;
    MemoryFile(const void* bytes, uint32_t size) {
        static std::atomic<unsigned> serial{0};
        char text[64];
        snprintf(text, sizeof text, "qt-wpg:%p:%u", (void*)this, serial.fetch_add(1));
        name = text;
        added = KernelMemoryFileAdd(name.c_str(), bytes, size, KERNEL_MEMORY_FILE_COMPLETE) == 1;
    }
    ~MemoryFile() {
        if (added) KernelMemoryFileRemove(name.c_str());
    }
};

struct FileFound {
    const Module* module = nullptr;
    FileInfoRecord info;
};

// The first module whose fltInfo takes the file, or a failure in *why.
bool FindModule(const MemoryFile& file, FileFound* found, QString* why) {
    const ModuleList& modules = QtFilterModules();
    if (modules.modules.empty()) {
        *why = QString::fromStdString(modules.missing.empty() ? "no WPG module" : modules.missing[0]);
        return false;
    }
    const int32_t handle = KernelOpen(file.name.c_str(), KERNEL_OPEN_READ, KERNEL_PERMISSION_READ);
    if (handle == -1) {
        *why = QStringLiteral("cannot open the file through the imaging kernel");
        return false;
    }
    for (size_t i = 0; i < modules.modules.size() && found->module == nullptr; ++i) {
        memset(&found->info, 0, sizeof found->info);
        InfoRequest query;
        memset(&query, 0, sizeof query);
        query.FileHandle = handle;
        query.FileInfo = &found->info;
        KernelSeek(handle, 0, KERNEL_SEEK_START);
        if (modules.modules[i].info(&query) == RESULT_SUCCESS) found->module = &modules.modules[i];
    }
    KernelClose(handle);
    if (found->module == nullptr) {
        *why = QStringLiteral("not a WPG file with a raster bitmap that any WPG module reads");
        return false;
    }
    return true;
}

// A drawing's page through the drawing library; null unless the bytes are a drawing it reads.
struct OpenDrawing {
    wpgdraw_drawing* drawing = nullptr;
    wpgdraw_status status = WPGDRAW_BAD_ARGUMENT;
    char error[256] = "";
    explicit OpenDrawing(const QByteArray& bytes) {
        status = wpgdraw_open(bytes.constData(), (size_t)bytes.size(), &drawing, error, sizeof error);
    }
    ~OpenDrawing() { wpgdraw_free(drawing); }
    OpenDrawing(const OpenDrawing&) = delete;
    OpenDrawing& operator=(const OpenDrawing&) = delete;
    // Whether the modules should have the file instead: a raster picture (a refused drawing's
    // first bitmap too, as the library judges for every host), or no WPG at all.
    bool ForTheModules() const { return status == WPGDRAW_RASTER || status == WPGDRAW_NOT_WPG; }
};

// The page at 96 dpi, the size a drawing has when nobody asks for another.
QSize NaturalSize(const wpgdraw_drawing* drawing) {
    uint32_t width = 0, height = 0;
    if (wpgdraw_size_at_dpi(drawing, 96, &width, &height) != WPGDRAW_OK) return QSize();
    return QSize((int)width, (int)height);
}

struct QtLoad {
    HostBitmap target;  // first: the kernel installs the palette through its descriptor
    QImage* image = nullptr;
    int32_t depth = 0;
    int32_t rows_done = 0;
    int32_t last_row = 0;  // rows past it are of no use to a clip: the load stops there
};

void TakeColors(QtLoad* load) {
    uint8_t colors[256][3];
    bool grays;
    TakeDisplayColors(load->target, load->depth, colors, &grays);
    // Every index the depth holds gets an entry; those no color map defines are black.
    QVector<QRgb> table;
    for (int32_t i = 0; i < (1 << load->depth); ++i) table.append(qRgb(colors[i][0], colors[i][1], colors[i][2]));
    load->image->setColorTable(table);
}

int32_t WPG_CALL StoreRow(HostValue context, BitmapDescriptor*, const uint8_t* row, int32_t, int32_t row_index,
                          int32_t, HostValue) {
    QtLoad* load = (QtLoad*)context;
    if (row_index == 0) TakeColors(load);
    if (row_index < 0 || row_index >= load->image->height()) return 1;
    uchar* to = load->image->scanLine(row_index);
    const int width = load->image->width();
    if (load->depth == 8) {
        memcpy(to, row, (size_t)width);
    } else {
        for (int x = 0; x < width; ++x) to[x] = (uchar)HostGetPixel(row, load->depth, x);
    }
    load->rows_done = row_index + 1;
    return row_index >= load->last_row ? STOP_FIRST_ROW : 1;
}

}  // namespace

bool WpgImageHandler::CanRead(QIODevice* device) {
    return device != nullptr && device->peek(4) == QByteArray("\xFFWPC", 4);
}

bool WpgImageHandler::canRead() const {
    if (!CanRead(device())) return false;
    setFormat("wpg");
    return true;
}

bool WpgImageHandler::ReadHeader() const {
    if (header_read_) return size_.isValid();
    header_read_ = true;
    if (device() == nullptr) return false;
    const qint64 size = device()->isSequential() ? kPeekForSize : device()->size() - device()->pos();
    const QByteArray bytes = device()->peek(size);
    const OpenDrawing page(bytes);
    if (page.status == WPGDRAW_OK) {
        size_ = NaturalSize(page.drawing);
        return size_.isValid();
    }
    uint32_t width = 0, height = 0;
    if (wpgdraw_rgb_bitmap_info(bytes.constData(), (size_t)bytes.size(), &width, &height, nullptr, nullptr, nullptr, 0) ==
        WPGDRAW_OK) {
        size_ = QSize((int)width, (int)height);
        return true;
    }
    MemoryFile file(bytes.constData(), (uint32_t)bytes.size());
    FileFound found;
    if (!file.added || !FindModule(file, &found, &error_)) return false;
    size_ = QSize(found.info.Width, found.info.Height);
    return true;
}

bool WpgImageHandler::read(QImage* image) {
    const bool read = Read(image);
    if (!read) qWarning("WPG: %s", qPrintable(error_));
    return read;
}

bool WpgImageHandler::write(const QImage& image) {
    const bool written = Write(image);
    if (!written) qWarning("WPG: %s", qPrintable(error_));
    return written;
}

bool WpgImageHandler::Read(QImage* image) {
    error_.clear();
    if (device() == nullptr) {
        error_ = QStringLiteral("no device to read");
        return false;
    }
    const QByteArray bytes = device()->readAll();
    if (bytes.size() >= (qint64)1 << 31) {
        error_ = QStringLiteral("the file is larger than the imaging kernel holds");
        return false;
    }
    {
        const OpenDrawing page(bytes);
        if (page.status == WPGDRAW_OK) return ReadDrawing(page.drawing, image);
        if (!page.ForTheModules()) {
            error_ = QString::fromUtf8(page.error);
            return false;
        }
    }
    uint32_t width = 0, height = 0, x_dpi = 0, y_dpi = 0;
    char line[256] = "";
    const wpgdraw_status rgb = wpgdraw_rgb_bitmap_info(bytes.constData(), (size_t)bytes.size(), &width, &height, &x_dpi,
                                                       &y_dpi, line, sizeof line);
    if (rgb == WPGDRAW_OK) return ReadRgbBitmap(bytes, width, height, x_dpi, y_dpi, image);
    if (rgb != WPGDRAW_RASTER && rgb != WPGDRAW_NOT_WPG) {
        error_ = QString::fromUtf8(line[0] != '\0' ? line : wpgdraw_status_text(rgb));
        return false;
    }
    MemoryFile file(bytes.constData(), (uint32_t)bytes.size());
    if (!file.added) {
        error_ = QStringLiteral("cannot hand the file to the imaging kernel");
        return false;
    }
    FileFound found;
    if (!FindModule(file, &found, &error_)) return false;
    const FileInfoRecord& info = found.info;
    if (info.BitsPerPixel != 1 && info.BitsPerPixel != 4 && info.BitsPerPixel != 8) {
        error_ = QStringLiteral("unsupported depth: the file has %1 bits per pixel").arg(info.BitsPerPixel);
        return false;
    }
    if (info.Width <= 0 || info.Height <= 0) {
        error_ = QStringLiteral("the bitmap has no pixels (%1 x %2)").arg(info.Width).arg(info.Height);
        return false;
    }
    std::string refusal;
    if (!WithinEnvironmentPixelLimit((uint64_t)info.Width, (uint64_t)info.Height, &refusal)) {
        error_ = QString::fromStdString(refusal);
        return false;
    }
    QImage decoded(info.Width, info.Height, QImage::Format_Indexed8);
    if (decoded.isNull()) {
        error_ = QStringLiteral("not enough memory for %1 x %2 pixels").arg(info.Width).arg(info.Height);
        return false;
    }
    const QRect clip = clip_rect_.isValid() ? clip_rect_.intersected(QRect(0, 0, info.Width, info.Height)) : QRect();
    if (clip_rect_.isValid() && clip.isEmpty()) {
        error_ = QStringLiteral("the clip rectangle lies outside the image");
        return false;
    }
    QtLoad load;
    memset(&load.target, 0, sizeof load.target);
    load.target.descriptor.Width = info.Width;
    load.target.descriptor.Height = info.Height;
    load.target.descriptor.BitsPerPixel = info.BitsPerPixel;
    load.image = &decoded;
    load.depth = info.BitsPerPixel;
    load.last_row = clip.isValid() ? clip.bottom() : info.Height - 1;
    LoadRequest request = RowsLoadRequest(file.name.c_str(), &load.target.descriptor, StoreRow, &load, READ_BUFFER_SIZE);
    const int32_t result = found.module->load(&request);
    if (result != RESULT_SUCCESS && !(result == STOP_FIRST_ROW && load.rows_done == load.last_row + 1)) {
        const bool scanned = load.target.descriptor.RowLayout == ROW_LAYOUT_TOP_FIRST;
        error_ = QString::fromStdString(FailureCause(DescribeLoadResult(result, scanned, info.BitsPerPixel), result));
        return false;
    }
    if (load.rows_done != load.last_row + 1) {
        error_ = QStringLiteral("the file delivered %1 of %2 rows").arg(load.rows_done).arg(info.Height);
        return false;
    }
    if (info.XResolution > 0 && info.YResolution > 0) {
        decoded.setDotsPerMeterX((int)(info.XResolution * kInchesPerMeter + 0.5));
        decoded.setDotsPerMeterY((int)(info.YResolution * kInchesPerMeter + 0.5));
    }
    if (clip.isValid()) decoded = decoded.copy(clip);
    if (scaled_size_.isValid() && !scaled_size_.isEmpty() && scaled_size_ != decoded.size()) {
        decoded = decoded.scaled(scaled_size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    *image = decoded;
    return true;
}

bool WpgImageHandler::ReadRgbBitmap(const QByteArray& bytes, uint32_t width, uint32_t height, uint32_t x_dpi,
                                    uint32_t y_dpi, QImage* image) {
    std::string refusal;
    if (!WithinEnvironmentPixelLimit(width, height, &refusal)) {
        error_ = QString::fromStdString(refusal);
        return false;
    }
    QImage decoded((int)width, (int)height, QImage::Format_RGB888);
    if (decoded.isNull()) {
        error_ = QStringLiteral("not enough memory for %1 x %2 pixels").arg(width).arg(height);
        return false;
    }
    const QRect clip = clip_rect_.isValid() ? clip_rect_.intersected(decoded.rect()) : QRect();
    if (clip_rect_.isValid() && clip.isEmpty()) {
        error_ = QStringLiteral("the clip rectangle lies outside the image");
        return false;
    }
    char line[256] = "";
    const wpgdraw_status status = wpgdraw_rgb_bitmap_pixels(bytes.constData(), (size_t)bytes.size(), decoded.bits(),
                                                            (size_t)decoded.bytesPerLine(), line, sizeof line);
    if (status != WPGDRAW_OK) {
        error_ = QString::fromUtf8(line[0] != '\0' ? line : wpgdraw_status_text(status));
        return false;
    }
    if (x_dpi > 0 && y_dpi > 0) {
        decoded.setDotsPerMeterX((int)(x_dpi * kInchesPerMeter + 0.5));
        decoded.setDotsPerMeterY((int)(y_dpi * kInchesPerMeter + 0.5));
    }
    if (clip.isValid()) decoded = decoded.copy(clip);
    if (scaled_size_.isValid() && !scaled_size_.isEmpty() && scaled_size_ != decoded.size()) {
        decoded = decoded.scaled(scaled_size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    *image = decoded;
    return true;
}

bool WpgImageHandler::ReadDrawing(const wpgdraw_drawing* drawing, QImage* image) {
    // Rendered straight at the size asked for, else at 96 dpi; the clip is of that render.
    const QSize size = scaled_size_.isValid() && !scaled_size_.isEmpty() ? scaled_size_ : NaturalSize(drawing);
    if (!size.isValid()) {
        error_ = QStringLiteral("the drawing's page is too large to render at 96 dpi");
        return false;
    }
    QImage rendered(size, QImage::Format_RGBA8888);
    if (rendered.isNull()) {
        error_ = QStringLiteral("not enough memory for %1 x %2 pixels").arg(size.width()).arg(size.height());
        return false;
    }
    const wpgdraw_status status = wpgdraw_render_rgba(drawing, (uint32_t)size.width(), (uint32_t)size.height(),
                                                      rendered.bits(), (size_t)rendered.bytesPerLine());
    if (status != WPGDRAW_OK) {
        error_ = QStringLiteral("the drawing cannot be rendered at %1 x %2: %3")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(QString::fromUtf8(wpgdraw_status_text(status)));
        return false;
    }
    double width_inches = 0, height_inches = 0;
    wpgdraw_page_inches(drawing, &width_inches, &height_inches);
    rendered.setDotsPerMeterX((int)(size.width() / width_inches * kInchesPerMeter + 0.5));
    rendered.setDotsPerMeterY((int)(size.height() / height_inches * kInchesPerMeter + 0.5));
    // Straight RGBA bytes to Qt's ARGB32 words: both unpremultiplied, so only the order changes.
    QImage argb = rendered.convertToFormat(QImage::Format_ARGB32);
    if (clip_rect_.isValid()) {
        const QRect clip = clip_rect_.intersected(argb.rect());
        if (clip.isEmpty()) {
            error_ = QStringLiteral("the clip rectangle lies outside the image");
            return false;
        }
        argb = argb.copy(clip);
    }
    *image = argb;
    return true;
}

bool WpgImageHandler::Write(const QImage& source) {
    error_.clear();
    if (source.isNull()) {
        error_ = QStringLiteral("no image to write");
        return false;
    }
    if (source.width() > WPG_MOST || source.height() > WPG_MOST) {
        error_ = QStringLiteral("%1 x %2 is larger than a WPG file holds (65535 x 65535)")
                     .arg(source.width())
                     .arg(source.height());
        return false;
    }
    const Module* saver = QtFilterModules().ForVersion(1);
    if (saver == nullptr || saver->save == nullptr) {
        const std::vector<std::string>& missing = QtFilterModules().missing;
        error_ = QString::fromStdString(missing.empty() ? "the WPG 1 module does not save" : missing[0]);
        return false;
    }
    // Alpha is laid over white, as wpg encode does.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width(), height = argb.height();
    std::vector<uint32_t> pixels((size_t)width * (size_t)height);
    SeenColors seen;
    for (int y = 0; y < height; ++y) {
        const QRgb* line = (const QRgb*)argb.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x];
            const uint8_t a = (uint8_t)qAlpha(p);
            const uint32_t color = ((uint32_t)OverWhite((uint8_t)qRed(p), a) << 16) |
                                   ((uint32_t)OverWhite((uint8_t)qGreen(p), a) << 8) | OverWhite((uint8_t)qBlue(p), a);
            pixels[(size_t)y * (size_t)width + (size_t)x] = color;
            seen.Add(color);
        }
    }
    std::vector<uint32_t> colors;
    size_t count = 0;
    ListSeenColors(seen, &colors, &count);
    int depth = 0;
    if (!sub_type_.isEmpty()) {
        depth = sub_type_ == "1" ? 1 : sub_type_ == "4" ? 4 : sub_type_ == "8" ? 8 : -1;
        if (depth < 0) {
            error_ = QStringLiteral("depth must be 1, 4 or 8, not '%1'").arg(QString::fromLatin1(sub_type_));
            return false;
        }
    } else {
        depth = SmallestDepth(colors, count);
    }
    const std::string refusal = DepthRefusal(depth, colors, count, "depth subtype 4 or 8", "the WPG plugin");
    if (!refusal.empty()) {
        error_ = QStringLiteral("the image ") + QString::fromStdString(refusal);
        return false;
    }
    if (depth == 1) colors = {kBlack, kWhite};
    ColorIndexTable* index = new ColorIndexTable;
    BuildColorIndexTable(index, colors);
    HostBitmap bitmap;
    if (!HostBitmapInit(&bitmap, width, height, depth)) {
        delete index;
        error_ = QStringLiteral("not enough memory for %1 x %2 pixels").arg(width).arg(height);
        return false;
    }
    for (size_t i = 0; i < colors.size(); ++i) {
        bitmap.palette[i][PALETTE_RED] = (uint8_t)(colors[i] >> 16);
        bitmap.palette[i][PALETTE_GREEN] = (uint8_t)(colors[i] >> 8);
        bitmap.palette[i][PALETTE_BLUE] = (uint8_t)colors[i];
    }
    bitmap.palette_entries = (int32_t)colors.size();
    bitmap.descriptor.ColorCount = (int32_t)colors.size();
    bitmap.descriptor.RowLayout = ROW_LAYOUT_TOP_FIRST;
    const int x_dpi = (int)(source.dotsPerMeterX() / kInchesPerMeter + 0.5);
    const int y_dpi = (int)(source.dotsPerMeterY() / kInchesPerMeter + 0.5);
    bitmap.descriptor.XResolution = x_dpi >= 1 && x_dpi <= WPG_MOST ? x_dpi : 0;
    bitmap.descriptor.YResolution = y_dpi >= 1 && y_dpi <= WPG_MOST ? y_dpi : 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = HostBitmapRow(&bitmap, y);
        const uint32_t* from = &pixels[(size_t)y * (size_t)width];
        for (int x = 0; x < width; ++x) HostSetPixel(row, depth, x, LookUpColorIndex(*index, from[x]));
    }
    delete index;
    MemoryFile out(nullptr, 0);
    bool written = false;
    if (!out.added) {
        error_ = QStringLiteral("cannot make a memory file in the imaging kernel");
    } else {
        SaveRequest request;
        memset(&request, 0, sizeof request);
        request.FileName = out.name.c_str();
        request.Bitmap = &bitmap.descriptor;
        request.FileDepth = depth;
        request.PrepareRows = HostPrepareRows;
        request.FetchRow = HostFetchRow;
        request.ReleaseRows = HostReleaseRows;
        const int32_t result = saver->save(&request);
        if (result != RESULT_SUCCESS) {
            error_ = QString::fromStdString(FailureCause(DescribeSaveResult(result), result));
        } else {
            const int32_t size = KernelMemoryFileSize(out.name.c_str());
            QByteArray bytes(size > 0 ? size : 0, Qt::Uninitialized);
            if (size > 0 && KernelMemoryFileCopy(out.name.c_str(), bytes.data(), (uint32_t)size) == size &&
                device()->write(bytes) == size) {
                written = true;
            } else {
                error_ = QStringLiteral("cannot write the output to the device");
            }
        }
    }
    HostBitmapFree(&bitmap);
    return written;
}

bool WpgImageHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ScaledSize || option == ClipRect || option == SubType ||
           option == SupportedSubTypes;
}

QVariant WpgImageHandler::option(ImageOption option) const {
    switch (option) {
        case Size:
            return ReadHeader() ? QVariant(size_) : QVariant();
        case ScaledSize:
            return scaled_size_;
        case ClipRect:
            return clip_rect_;
        case SubType:
            return sub_type_;
        case SupportedSubTypes:
            return QVariant::fromValue(QList<QByteArray>{"1", "4", "8"});
        default:
            return QVariant();
    }
}

void WpgImageHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize) scaled_size_ = value.toSize();
    if (option == ClipRect) clip_rect_ = value.toRect();
    if (option == SubType) sub_type_ = value.toByteArray();
}
