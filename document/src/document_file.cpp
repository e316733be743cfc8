#include "veilnote/document/document_file.h"

#include "regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace veilnote {
namespace {

std::string describe(FileError::Code code, const QString& path, const QString& detail) {
    const char* what = "cannot read";
    switch (code) {
    case FileError::fileReadCorruptFile:
        what = "is not a regular file";
        break;
    case FileError::fileReadNoSuchFile:
        what = "does not exist";
        break;
    case FileError::fileReadNoPermission:
        what = "cannot be read: permission denied";
        break;
    case FileError::fileReadUnknown:
        what = "cannot be read";
        break;
    case FileError::fileWriteUnknown:
        what = "cannot be written";
        break;
    }
    QString text = path + QLatin1Char(' ') + QLatin1String(what);
    if (!detail.isEmpty()) {
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    return text.toStdString();
}

} // namespace

FileError::FileError(Code code, QString path, QString detail)
    : std::runtime_error(describe(code, path, detail)), code_(code), path_(std::move(path)),
      detail_(std::move(detail)) {}

QByteArray readRegularFile(const QString& path) {
    QFile file(path);
    switch (openRegularFile(file, QIODevice::ReadOnly)) {
    case OpenRefusal::none:
        break;
    case OpenRefusal::noSuchFile:
        throw FileError(FileError::fileReadNoSuchFile, path, {});
    case OpenRefusal::notRegularFile:
        throw FileError(FileError::fileReadCorruptFile, path, {});
    case OpenRefusal::openFailed:
        throw FileError(file.error() == QFileDevice::PermissionsError
                            ? FileError::fileReadNoPermission
                            : FileError::fileReadUnknown,
                        path, file.errorString());
    }
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileError(FileError::fileReadUnknown, path, file.errorString());
    }
    return contents;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(FileError::fileWriteUnknown, path, reason);
    };
    if (!file.open(QIODevice::WriteOnly)) {
        fail();
    }
    // Every write and the flush are checked: a full disk can let a small write through and
    // fail only when the data reaches the file.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        fail();
    }
    if (!file.commit()) {
        throw FileError(FileError::fileWriteUnknown, path, file.errorString());
    }
}

} // namespace veilnote
