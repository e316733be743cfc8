#include "thumbnail_provider.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

namespace veilnote {

ThumbnailProvider::Result ThumbnailProvider::provideThumbnail(int size,
                                                              const QString& output) const {
    const QImage picture(QStringLiteral(":/Veilnote.png"));
    if (picture.isNull()) {
        return {false, QStringLiteral("the picture is missing from the thumbnailer")};
    }
    const QImage scaled = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG")) {
        return {false, QStringLiteral("cannot encode the picture")};
    }
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, output + QStringLiteral(": ") + reason};
    }
    if (!file.commit()) {
        return {false, output + QStringLiteral(": ") + file.errorString()};
    }
    return {true, {}};
}

} // namespace veilnote
