/*
 * Reads and writes whole files for the document layer, turning the error values of the os layer
 * into FileError exceptions. Reading opens the file, holds its size against the limit and only
 * then loads it; writing hands all the bytes to one os call. Both either finish or throw, and
 * nothing is kept between calls.
 */
#include "veilnote/document/document_file.h"

#include "veilnote/document/regular_file.h"

#include "veilnote/os/output_file.h"

#include <QFile>

#include <cerrno>

namespace veilnote {
namespace {

std::string describe(FileError::Code code, const QString& path, const QString& detail) {
    // Stands for a code the switch does not name.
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
    case FileError::fileReadTooLarge:
        what = "is larger than the editor opens (256 MiB): veilnote-cli show prints it";
        break;
    case FileError::fileWriteUnknown:
        what = "cannot be written";
        break;
    case FileError::fileWriteForeignLink:
        what = "leads through a symbolic link owned by another user, which is not followed";
        break;
    case FileError::fileWriteDanglingLink:
        what = "is a symbolic link that leads nowhere; no file is made through it";
        break;
    case FileError::fileWriteSwapped:
        what = "was replaced while it was opened; nothing was written";
        break;
    case FileError::fileWriteNotOwnFolder:
        what = "is not a private folder of the user's own";
        break;
    }
    // For example, path "a.vnote" with fileReadNoSuchFile gives "a.vnote does not exist"; a
    // detail, when there is one, follows in parentheses.
    QString text = path + QLatin1Char(' ') + QLatin1String(what);
    if (!detail.isEmpty()) {
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    return text.toStdString();
}

} // namespace

// The base class is initialized first, so describe still sees path and detail whole before they
// are moved into the members.
FileError::FileError(Code code, QString path, QString detail)
    : std::runtime_error(describe(code, path, detail)), code_(code), path_(std::move(path)),
      detail_(std::move(detail)) {}

QByteArray readRegularFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (const os::InputError error = openRegularFile(file, QIODevice::ReadOnly)) {
        const QString detail = QString::fromStdString(error.message());
        switch (error.kind) {
        case os::InputError::notRegular:
            throw FileError(FileError::fileReadCorruptFile, path, {});
        case os::InputError::system:
            // These reasons are told by the code alone, so the detail stays empty; other system
            // errors carry the system's message.
            if (error.code == ENOENT) {
                throw FileError(FileError::fileReadNoSuchFile, path, {});
            }
            if (error.code == EACCES || error.code == EPERM) {
                throw FileError(FileError::fileReadNoPermission, path, {});
            }
            throw FileError(FileError::fileReadUnknown, path, detail);
        case os::InputError::none:
        // Reading has no code of its own for a foreign link: it leaves the switch and is thrown as
        // unknown, with the message as detail.
        case os::InputError::foreignLink:
            break;
        }
        throw FileError(FileError::fileReadUnknown, path, detail);
    }
    // Judged by the file's size, before reading: a sparse file of gigabytes costs nothing to
    // make and all the memory to read.
    if (limit >= 0 && file.size() > limit) {
        // A file of exactly limit bytes still passes, and a negative limit turns the check off.
        throw FileError(FileError::fileReadTooLarge, path, {});
    }
    QByteArray contents = file.readAll();
    // readAll cannot report a failure itself and returns what it got so far; without this check a
    // partial read would pass for the whole file.
    if (file.error() != QFileDevice::NoError) {
        throw FileError(FileError::fileReadUnknown, path, file.errorString());
    }
    return contents;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    // The size is passed along with the pointer, so zero bytes inside the contents do not end the
    // write early.
    const os::OutputError error =
        os::writeWholeFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                           static_cast<std::size_t>(bytes.size()), os::ExistingOutput::replace,
                           ownerOnly ? os::Readers::ownerOnly : os::Readers::usual);
    switch (error.kind) {
    case os::OutputError::none:
        return;
    case os::OutputError::foreignLink:
        throw FileError(FileError::fileWriteForeignLink, path, {});
    case os::OutputError::danglingLink:
        throw FileError(FileError::fileWriteDanglingLink, path, {});
    case os::OutputError::swapped:
        throw FileError(FileError::fileWriteSwapped, path, {});
    case os::OutputError::system:
    // With replace asked for, a taken name gets no code of its own; it is reported as the system
    // errors are, with the message as detail.
    case os::OutputError::exists:
        break;
    }
    throw FileError(FileError::fileWriteUnknown, path, QString::fromStdString(error.message()));
}

} // namespace veilnote
