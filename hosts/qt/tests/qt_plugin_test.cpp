// The Qt plugin as Qt programs use it: QImageReader and QImageWriter with the plugin found in a
// plugin folder. Every sample reads to the pixels `wpg decode` gives; Size, ScaledSize and
// ClipRect behave as Qt's own handlers do; damaged files and mutants fail cleanly; a write
// reads back to the same pixels and an image the depth cannot hold is refused (24-bit bitmaps
// too, through the drawing library). Every shared
// drawing reads to the pixels `wpg decode --width W --height H -o x.png` gives, at 96 dpi
// unless ScaledSize asks for another size.
// Arguments: the plugin folder (holding imageformats/), the project root, the wpg tool.
#include <stdio.h>
#include <stdlib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

int failures = 0;
int warnings = 0;

// The plugin's failures reach a Qt program as warnings; they are counted here, not printed.
void CountWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("WPG: ")) {
        ++warnings;
        return;
    }
    fprintf(stderr, "%s\n", qPrintable(message));
}

void Check(bool ok, const QString& what) {
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", qPrintable(what));
        ++failures;
    }
}

QImage Read(const QByteArray& bytes, QSize scaled = QSize(), QRect clip = QRect()) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "wpg");
    if (scaled.isValid()) reader.setScaledSize(scaled);
    if (clip.isValid()) reader.setClipRect(clip);
    return reader.read();
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// What `wpg decode --bitmap` gives for the file (its raster, through the modules), as RGB; null
// when wpg refuses it.
QImage Decoded(const QString& wpg, const QString& file, const QTemporaryDir& dir) {
    const QString out = dir.filePath("decoded.ppm");
    QFile::remove(out);
    QProcess tool;
    tool.start(wpg, {"decode", "--bitmap", file, "-o", out});
    tool.waitForFinished(60000);
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return QImage();
    return Rgb(QImage(out, "PPM"));
}

// Whether wpg takes the file for a drawing.
bool IsDrawing(const QString& wpg, const QString& file) {
    QProcess tool;
    tool.start(wpg, {"info", "--json", file});
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput().contains("\"kind\": \"drawing\"");
}

// What `wpg decode` renders for a drawing as straight ARGB32, at its 96 dpi or at size.
QImage Rendered(const QString& wpg, const QString& file, const QTemporaryDir& dir, QSize size = QSize()) {
    const QString out = dir.filePath("rendered.png");
    QFile::remove(out);
    QStringList arguments = {"decode", file, "-o", out};
    if (size.isValid()) arguments << "--width" << QString::number(size.width()) << "--height" << QString::number(size.height());
    QProcess tool;
    tool.start(wpg, arguments);
    tool.waitForFinished(60000);
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return QImage();
    return QImage(out, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// A seeded xorshift, so that every run tries the same mutants.
uint32_t Next(uint32_t* state) {
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return *state;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: qt_plugin_test PLUGIN_DIR PROJECT_ROOT WPG\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(CountWarning);
    // Ours first, so that an installed copy elsewhere is not the one tested.
    QCoreApplication::addLibraryPath(QString::fromLocal8Bit(argv[1]));
    const QString root = QString::fromLocal8Bit(argv[2]);
    const QString wpg = QString::fromLocal8Bit(argv[3]);
    QTemporaryDir dir;
    Check(QImageReader::supportedImageFormats().contains("wpg"), "Qt lists the wpg format");
    Check(QImageWriter::supportedImageFormats().contains("wpg"), "Qt lists wpg as writable");

    QStringList files;
    for (const QString& name : QDir(root + "/samples").entryList({"*.wpg"}, QDir::Files, QDir::Name)) {
        files << root + "/samples/" + name;
    }
    const QString shared = root + "/../shared/samples";
    if (QDir(shared).exists()) {
        for (const QString& folder : {QString("/wpg2"), QString("/wpg2/real")}) {
            for (const QString& name : QDir(shared + folder).entryList({"*.wpg", "*.WPG"}, QDir::Files, QDir::Name)) {
                files << shared + folder + "/" + name;
            }
        }
        // A 24-bit bitmap, which the modules do not read: the drawing library decodes it.
        files << shared + "/producers/screenshot_24bit.wpg";
    } else {
        printf("../shared/samples not found: the third-party samples are skipped\n");
    }

    QStringList drawings;
    if (QDir(shared).exists()) {
        for (const QString& name : QDir(shared + "/drawings").entryList({"*.WPG"}, QDir::Files, QDir::Name)) {
            drawings << shared + "/drawings/" + name;
        }
    }
    for (const QString& file : files) {
        if (IsDrawing(wpg, file)) drawings << file;
    }
    for (const QString& file : drawings) {
        files.removeAll(file);
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        const QImage expected = Rendered(wpg, file, dir);
        Check(!expected.isNull(), file + ": wpg renders the drawing");
        const QImage image = Read(bytes);
        Check(image.format() == QImage::Format_ARGB32, file + ": a drawing reads as ARGB32");
        Check(image == expected, file + ": the plugin's page at 96 dpi is wpg decode's");
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        Check(reader.size() == expected.size(), file + ": Size is the page at 96 dpi");
        // A thumbnail is rendered straight at its size, stretched as asked.
        const QSize thumbnail(128, 128 * expected.height() / expected.width() + 3);
        Check(Read(bytes, thumbnail) == Rendered(wpg, file, dir, thumbnail), file + ": ScaledSize is wpg's --width/--height");
        const QRect clip(expected.width() / 4, expected.height() / 3, expected.width() / 2 + 1, expected.height() / 3 + 1);
        Check(Read(bytes, QSize(), clip) == expected.copy(clip), file + ": ClipRect of the page");
        // Damage at thumbnail size: cuts and mutants fail cleanly or draw, never crash.
        for (int cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 13) Read(bytes.left(cut), QSize(32, 32));
        uint32_t state = 0x9E3779B9u;
        for (int mutant = 0; mutant < 16; ++mutant) {
            QByteArray changed = bytes;
            const int flips = 1 + (int)(Next(&state) % 8);
            for (int i = 0; i < flips; ++i) changed[(int)(Next(&state) % (uint32_t)changed.size())] = (char)Next(&state);
            Read(changed, QSize(32, 32));
        }
    }

    for (const QString& file : files) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        const QImage expected = Decoded(wpg, file, dir);
        const QImage image = Read(bytes);
        if (expected.isNull()) {
            Check(image.isNull(), file + ": wpg refuses it, the plugin must too");
            continue;
        }
        Check(Rgb(image) == expected, file + ": the plugin's pixels are wpg decode's");
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);  // the format found from the bytes
        Check(reader.format() == "wpg", file + ": the bytes name the format");
        Check(reader.size() == expected.size(), file + ": Size before reading");
        const QSize half(expected.width() / 2 + 1, expected.height() / 2 + 1);
        Check(Read(bytes, half).size() == half, file + ": ScaledSize");
        const QRect clip(expected.width() / 4, expected.height() / 3, expected.width() / 2 + 1, expected.height() / 3 + 1);
        Check(Rgb(Read(bytes, QSize(), clip)) == expected.copy(clip), file + ": ClipRect");

        // Damage: every cut fails or gives the whole image, never anything else; mutants never crash.
        for (int cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 97) {
            const QImage part = Read(bytes.left(cut));
            Check(part.isNull() || Rgb(part) == expected, file + ": a file cut at " + QString::number(cut));
        }
        uint32_t state = 0x9E3779B9u;
        for (int mutant = 0; mutant < 200; ++mutant) {
            QByteArray changed = bytes;
            const int flips = 1 + (int)(Next(&state) % 8);
            for (int i = 0; i < flips; ++i) changed[(int)(Next(&state) % (uint32_t)changed.size())] = (char)Next(&state);
            Read(changed);
        }
    }
    const int before = warnings;
    Check(Read(QByteArray("not a WPG file at all")).isNull(), "a file that is no WPG fails");
    Check(warnings == before + 1, "a failed read says why");

    // Round trips through QImageWriter: palette depths chosen by the colors, and asked for.
    QImage bw(37, 11, QImage::Format_RGB32);
    bw.fill(Qt::white);
    for (int x = 0; x < 37; x += 3) bw.setPixel(x, x % 11, qRgb(0, 0, 0));
    QImage colors(300, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 300; ++x) colors.setPixel(x, y, qRgb((x + y) % 200, 40, 7));
    }
    colors.setDotsPerMeterX(11811);  // 300 dpi
    colors.setDotsPerMeterY(11811);
    for (const QImage& source : {bw, colors}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QImageWriter writer(&out, "wpg");
        Check(writer.write(source), "QImageWriter writes a WPG file");
        const QImage back = Read(out.data());
        Check(Rgb(back) == Rgb(source), "a written file reads back to its pixels");
        Check(back.dotsPerMeterX() == source.dotsPerMeterX() || source.dotsPerMeterX() != 11811,
              "the resolution goes into the file");
    }
    QBuffer refused;
    refused.open(QIODevice::WriteOnly);
    QImageWriter four(&refused, "wpg");
    four.setSubType("4");
    Check(!four.write(colors), "200 colors are refused at depth 4");
    Check(refused.data().isEmpty(), "a refused save writes nothing");

    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("Qt plugin: %d raster files and %d drawings read as wpg decode reads them; %d failures said why\n",
           (int)files.size(), (int)drawings.size(), warnings);
    return 0;
}
