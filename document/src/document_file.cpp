#include "veilnote/document/document_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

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

bool isRegularFile(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

FileError::FileError(Code code, QString path, QString detail)
    : std::runtime_error(describe(code, path, detail)), code_(code), path_(std::move(path)),
      detail_(std::move(detail)) {}

QByteArray readRegularFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        throw FileError(FileError::fileReadNoSuchFile, path, {});
    }
    if (!info.isFile()) {
        throw FileError(FileError::fileReadCorruptFile, path, {});
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const auto code = file.error() == QFileDevice::PermissionsError
                              ? FileError::fileReadNoPermission
                              : FileError::fileReadUnknown;
        throw FileError(code, path, file.errorString());
    }
    // The path may have been swapped for something else since it was looked at.
    if (!isRegularFile(file.handle())) {
        throw FileError(FileError::fileReadCorruptFile, path, {});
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
