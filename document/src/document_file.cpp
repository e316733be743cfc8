/*
 * Reads a whole regular file into memory, or hands bytes to os::writeWholeFile, and turns any
 * fault on the way into a thrown FileError. Reader and writer share no state, so neither depends
 * on an earlier call of the other. The exception keeps access, kind, fault, path and reason apart
 * for code that words them itself, while what() carries an English text built once, in the
 * constructor.
 */
#include "veilnote/document/document_file.h"

#include "veilnote/document/regular_file.h"

#include "veilnote/os/output_file.h"

#include <QFile>

#include <cerrno>

namespace veilnote {
namespace {

std::string describe(FileError::Access access, FileError::Kind kind, const os::FileFault& cause,
                     const QString& path, const QString& reason) {
    switch (kind) {
    case FileError::tooLarge:
        // The size is fixed text: it does not follow the limit given to readRegularFile.
        return path.toStdString() +
               " is larger than the editor opens (256 MiB): veilnote-cli show prints it";
    case FileError::notOwnFolder:
        return path.toStdString() + " is not a private folder of the user's own";
    case FileError::fileFault:
        break;
    }
    return path.toStdString() +
           (access == FileError::Access::reading ? " cannot be read: " : " cannot be written: ") +
           (reason.isEmpty() ? cause.message() : reason.toStdString());
}

} // namespace

// The base class is initialised before the members, so describe() still sees path and reason
// whole; the moves that empty them come after.
FileError::FileError(Access access, os::FileFault cause, QString path, QString reason)
    : std::runtime_error(describe(access, fileFault, cause, path, reason)), access_(access),
      kind_(fileFault), fault_(cause), path_(std::move(path)), reason_(std::move(reason)) {}

FileError::FileError(Access access, Kind kind, QString path)
    : std::runtime_error(describe(access, kind, {}, path, {})), access_(access), kind_(kind),
      path_(std::move(path)) {}

// A negative limit means none, and a file of exactly limit bytes is still read.
QByteArray readRegularFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (const os::FileFault fault = openRegularFile(file, QIODevice::ReadOnly)) {
        throw FileError(FileError::Access::reading, fault, path);
    }
    // Judged by the file's size, before reading: a sparse file of gigabytes costs nothing to
    // make and all the memory to read.
    if (limit >= 0 && file.size() > limit) {
        throw FileError(FileError::Access::reading, FileError::tooLarge, path);
    }
    QByteArray contents = file.readAll();
    // readAll() returns what it got even when it fails midway, so without this check a truncated
    // file would pass for a whole one.
    if (file.error() != QFileDevice::NoError) {
        // QFile gives its reason as text, so the code is a general EIO and describe() prefers the
        // text.
        throw FileError(FileError::Access::reading, os::FileFault::fromErrno(EIO), path,
                        file.errorString());
    }
    return contents;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    if (const os::FileFault fault =
            os::writeWholeFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                               static_cast<std::size_t>(bytes.size()), os::ExistingOutput::replace,
                               ownerOnly ? os::Readers::ownerOnly : os::Readers::usual)) {
        // The path is reported as the caller gave it, not in its encoded form.
        throw FileError(FileError::Access::writing, fault, path);
    }
}

} // namespace veilnote
