// The Qt image plugin of format "wpg": Qt finds it in its imageformats folder and asks it for a
// handler whenever a device starts with a WPG header or a name ends in .wpg.
#include <QImageIOPlugin>

#include "hosts/qt/wpg_image_handler.h"

class WpgImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "wpg.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
        if (format == "wpg") return Capabilities(CanRead | CanWrite);
        if (!format.isEmpty() || device == nullptr || !device->isOpen()) return {};
        Capabilities found;
        if (device->isReadable() && WpgImageHandler::CanRead(device)) found |= CanRead;
        if (device->isWritable()) found |= CanWrite;
        return found;
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
        QImageIOHandler* handler = new WpgImageHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("wpg") : format);
        return handler;
    }
};

#include "wpg_qt_plugin.moc"
