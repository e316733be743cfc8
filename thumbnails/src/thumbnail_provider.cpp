/*
 * Scales a picture built into the program, encodes it as PNG in memory and only then writes it
 * out, so a failure to load or encode leaves the output path untouched. Each failure is returned
 * as text in the Result.
 */
#include "thumbnail_provider.h"

#include "veilnote/os/output_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace veilnote {

ThumbnailProvider::Result ThumbnailProvider::provideThumbnail(int size,
                                                              const QString& output) const {
    const QImage picture(QStringLiteral(":/Veilnote.png"));
    if (picture.isNull()) {
        return {false, QStringLiteral("the picture is missing from the thumbnailer")};
    }
    // Fits inside the square with its proportions kept: a 200 by 100 picture asked for at 64
    // becomes 64 by 32.
    const QImage scaled = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG")) {
        return {false, QStringLiteral("cannot encode the picture")};
    }
    // A device at the output path is written to, never replaced by the picture.
    const veilnote::os::FileFault error = veilnote::os::writeWholeFile(
        QFile::encodeName(output).toStdString(), png.constData(),
        static_cast<std::size_t>(png.size()), veilnote::os::ExistingOutput::replace);
    if (error) {
        return {false, output + QStringLiteral(": ") + QString::fromStdString(error.message())};
    }
    return {true, {}};
}

} // namespace veilnote
