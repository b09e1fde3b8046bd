// Reads one image through Qt's own plugin search (no folder added), as a Qt program on the
// system does, and prints its format, size and the color of its middle pixel; for the
// installed-package test.
#include <stdio.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: wpg_qt_read FILE\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read();
    if (image.isNull()) {
        fprintf(stderr, "wpg_qt_read: %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    printf("%s %d x %d #%06x\n", reader.format().constData(), image.width(), image.height(), middle & 0xFFFFFF);
    return 0;
}
