/*
 * Locates and guards the folders that hold private files. A folder has to pass makePrivateFolder
 * before something is written there and offeredFrom before its files are shown; both judge the
 * folder itself, not the target of a link.
 */
#include "private_folder.h"

#include "veilnote/document/document_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote {

QString stateHome() {
    if (QStandardPaths::isTestModeEnabled()) {
        return QDir::homePath() + QStringLiteral("/.qttest/state");
    }
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG base directories ignore a relative path.
    return QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
}

QString pathDigest(const QString& documentPath) {
    const QString absolute = QFileInfo(documentPath).absoluteFilePath();
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha256);
    // The first 32 hex digits keep 128 of the 256 bits.
    return QString::fromLatin1(digest.toHex().left(32));
}

void makePrivateFolder(const QString& folder) {
    const QFileInfo info(folder);
    // Only the parents come from mkpath; mkdir makes the last folder, so it starts out as 0700.
    QDir().mkpath(info.absolutePath());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        throw FileError(FileError::Access::writing, os::FileFault::fromErrno(errno), folder);
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        throw FileError(FileError::Access::writing, FileError::notOwnFolder, folder);
    }
    // A folder of mode 0755 leaves 055 here and is tightened; 0700 leaves 0.
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        throw FileError(FileError::Access::writing, os::FileFault::fromErrno(errno), folder);
    }
}

bool offeredFrom(const QString& folder) {
    struct stat st {};
    // Being readable by others is accepted here: 0755 passes, 0775 does not.
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

} // namespace veilnote
