// Reads images through Qt's own plugin search (no folder added), as a Qt program on the
// system does, and prints each one's format, size and the color of its middle pixel; for the
// installed-package test, and for the host agreement test (many files, one line each: a
// failure is "FILE: failed: WHY" on stdout too, and the exit status is 1).
#include <stdio.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: wpg_qt_read FILE...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        QImageReader reader(QString::fromLocal8Bit(argv[i]));
        const QImage image = reader.read();
        const char* prefix = argc > 2 ? argv[i] : "";
        const char* colon = argc > 2 ? ": " : "";
        if (image.isNull()) {
            fprintf(stderr, "wpg_qt_read: %s: %s\n", argv[i], qPrintable(reader.errorString()));
            if (argc > 2) printf("%s: failed: %s\n", argv[i], qPrintable(reader.errorString()));
            ++failed;
            continue;
        }
        const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
        printf("%s%s%s %d x %d #%06x", prefix, colon, reader.format().constData(), image.width(), image.height(),
               middle & 0xFFFFFF);
        // Many files: whether each is a page (with alpha) or a raster.
        printf("%s\n", argc > 2 ? (image.hasAlphaChannel() ? " alpha" : " opaque") : "");
    }
    return failed == 0 ? 0 : 1;
}
