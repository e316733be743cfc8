/*
 * Keeps recovery copies of documents in one private folder, with the bookkeeping held in the file
 * names. Copies of a document that has a path begin with the digest of that path; an untitled one
 * carries the number of the process that named it, which later tells abandoned copies from those
 * in use. Writing goes through makePrivateFolder, and listing through ownCopies, which returns
 * nothing when the folder fails offeredFrom.
 */
#include "veilnote/document/recovery_store.h"

#include "private_folder.h"
#include "veilnote/document/document_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

namespace veilnote {
namespace {

const QString untitledPrefix = QStringLiteral("untitled-");
const QString copySuffix = QStringLiteral(".vnote");

// The running process that keeps an untitled copy, by the number in its name; 0 if none.
pid_t keeperOf(const QString& name) {
    // For untitled-1234-k3f.vnote the rest splits into 1234 and k3f.vnote, and the first part is
    // the process number.
    const QStringList parts = name.mid(untitledPrefix.size()).split(QLatin1Char('-'));
    bool ok = false;
    const qint64 pid = parts.value(0).toLongLong(&ok);
    return ok && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Whether an editor runs under that number now: the one that wrote the copy, most likely.
bool editorRuns(pid_t pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return false;
    }
    QFile own(QStringLiteral("/proc/self/comm"));
    // Process numbers are reused, so a live process counts only if its name equals this program's
    // own.
    return own.open(QIODevice::ReadOnly) && comm.readAll() == own.readAll();
}

// The user's own regular files among `patterns` in the folder, oldest first.
QFileInfoList ownCopies(const QString& folder, const QStringList& patterns) {
    QFileInfoList own;
    if (!offeredFrom(folder)) {
        return own;
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(
        patterns, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo& entry : entries) {
        struct stat st {};
        // The directory filter does not check the owner, so each entry is examined again, without
        // following links.
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            own.append(entry);
        }
    }
    return own;
}

} // namespace

QString RecoveryStore::defaultFolder() {
    return stateHome() + QStringLiteral("/veilnote/recovery");
}

RecoveryStore::RecoveryStore(QString folder) : folder_(std::move(folder)) {}

QString RecoveryStore::copyFor(const QString& documentPath) const {
    return folder_ + QLatin1Char('/') + nameOfCopiesFor(documentPath) + copySuffix;
}

// Process number and 64 random bits follow the digest, so the name differs from that of copyFor,
// yet copiesFor still finds it by its second pattern.
QString RecoveryStore::besideCopyFor(const QString& documentPath) const {
    return folder_ + QLatin1Char('/') + nameOfCopiesFor(documentPath) + QLatin1Char('-') +
           QString::number(::getpid()) + QLatin1Char('-') +
           QString::number(QRandomGenerator::system()->generate64(), 36) + copySuffix;
}

QStringList RecoveryStore::copiesFor(const QString& documentPath) const {
    const QString name = nameOfCopiesFor(documentPath);
    QStringList copies;
    for (const QFileInfo& entry :
         ownCopies(folder_, {name + copySuffix, name + QStringLiteral("-*") + copySuffix})) {
        copies.append(entry.absoluteFilePath());
    }
    return copies;
}

QString RecoveryStore::nameOfCopiesFor(const QString& documentPath) {
    return pathDigest(documentPath);
}

QString RecoveryStore::newUntitledCopy() const {
    return folder_ + QLatin1Char('/') + untitledPrefix + QString::number(::getpid()) +
           QLatin1Char('-') + QString::number(QRandomGenerator::system()->generate64(), 36) +
           copySuffix;
}

void RecoveryStore::write(const QString& copy, const VeilnoteDocument& document) const {
    // Comes first, so that a folder failing its checks throws before the document is encrypted.
    makePrivateFolder(folder_);
    writeFileAtomically(copy, document.fileContents(), true);
}

void RecoveryStore::remove(const QString& copy) const {
    // Deletes only what lies directly in this folder; an empty path or one elsewhere is ignored.
    if (!copy.isEmpty() &&
        QFileInfo(copy).absolutePath() == QFileInfo(folder_).absoluteFilePath()) {
        QFile::remove(copy);
    }
}

QStringList RecoveryStore::abandonedUntitledCopies() const {
    QStringList copies;
    for (const QFileInfo& entry :
         ownCopies(folder_, {untitledPrefix + QLatin1Char('*') + copySuffix})) {
        const pid_t keeper = keeperOf(entry.fileName());
        // One under this process's own number was left by an earlier process that had it.
        if (keeper == 0 || keeper == ::getpid() || !editorRuns(keeper)) {
            // A name without a usable process number has no keeper to wait for, so that copy is
            // listed too.
            copies.append(entry.absoluteFilePath());
        }
    }
    return copies;
}

QDateTime RecoveryStore::writtenAt(const QString& copy) {
    const QFileInfo info(copy);
    // A missing copy gives an invalid date and time.
    return info.exists() ? info.lastModified() : QDateTime();
}

} // namespace veilnote
