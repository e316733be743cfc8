/*
 * Keeps earlier contents of documents as separate files in one folder, with no index: a file's
 * name carries the digest of the document's path, the UTC time and a number for ties. Keeping a
 * version builds such a name, and every lookup lists the folder again and parses the names back,
 * so the two forms must change together. Finding, comparing and pruning versions all rely on that
 * listing being sorted newest first.
 */
#include "veilnote/document/version_history.h"

#include "private_folder.h"
#include "veilnote/document/document_file.h"
#include "veilnote/os/output_file.h"
#include "veilnote/os/own_files.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace veilnote {
namespace {

// DIGEST-yyyyMMddTHHmmsszzzZ.vnote, or DIGEST-...Z-N.vnote beside an earlier one of the same
// millisecond.
const QString dayFormat = QStringLiteral("yyyyMMdd");
const QString timeFormat = QStringLiteral("HHmmsszzz");

// The tie number runs from 1 to 9999 without a leading zero, the same range keep() tries; a file
// whose name does not fit in full is never listed, and so never pruned.
const QRegularExpression& versionName() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(([0-9a-f]{32})-([0-9]{8}T[0-9]{9})Z(?:-([1-9][0-9]{0,3}))?\.vnote)")));
    return pattern;
}

// With `beside` 0 the name ends in Z.vnote; with 2 it ends in Z-2.vnote.
QString nameOf(const QString& digest, const QDateTime& kept, int beside) {
    const QDateTime utc = kept.toUTC();
    QString name = digest + QLatin1Char('-') + utc.date().toString(dayFormat) + QLatin1Char('T') +
                   utc.time().toString(timeFormat) + QLatin1Char('Z');
    if (beside > 0) {
        name += QLatin1Char('-') + QString::number(beside);
    }
    return name + QStringLiteral(".vnote");
}

} // namespace

QString VersionHistory::defaultFolder() {
    return stateHome() + QStringLiteral("/veilnote/history");
}

VersionHistory::VersionHistory(QString folder) : folder_(std::move(folder)) {}

// A folder that is refused or cannot be listed gives an empty list, not an error, so prune() then
// removes nothing.
QList<VersionHistory::Named> VersionHistory::allVersions() const {
    QList<Named> found;
    if (!offeredFrom(folder_)) {
        return found;
    }
    std::vector<os::OwnFile> files;
    os::ListedFolder listed;
    // The folder that was listed, looked at again: the one the check saw, still private.
    if (os::listOwnFiles(QFile::encodeName(folder_).toStdString(), files, &listed) ||
        listed.owner != ::geteuid() || (listed.mode & 022) != 0) {
        return found;
    }
    for (const os::OwnFile& file : files) {
        const QString name = QFile::decodeName(file.name.c_str());
        const QRegularExpressionMatch match = versionName().match(name);
        if (!match.hasMatch()) {
            continue;
        }
        // Day and time apart: read together they would be local time, which skips an hour.
        const QString stamp = match.captured(2);
        // The eight date digits are followed by T at index 8, so the time starts at 9.
        const QDate day = QDate::fromString(stamp.left(8), dayFormat);
        const QTime time = QTime::fromString(stamp.mid(9), timeFormat);
        // The pattern checks only digits: 20240231 passes it but is no date.
        if (!day.isValid() || !time.isValid()) {
            continue;
        }
        found.append({match.captured(1),
                      {folder_ + QLatin1Char('/') + name, QDateTime(day, time, Qt::UTC),
                       static_cast<qint64>(file.size)},
                      match.captured(3).toInt()});
    }
    // Ties within a millisecond are ordered by number, not by name, so 10 counts as newer than 9.
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        return a.version.kept != b.version.kept ? a.version.kept > b.version.kept
                                                : a.beside > b.beside;
    });
    return found;
}

QList<VersionHistory::Version> VersionHistory::versions(const QString& documentPath) const {
    const QString digest = pathDigest(documentPath);
    QList<Version> versions;
    for (const Named& named : allVersions()) {
        if (named.digest == digest) {
            versions.append(named.version);
        }
    }
    return versions;
}

// Only the newest version is compared: contents A, B, then A again make three versions, while A
// twice in a row makes one and returns the earlier one with its own time.
VersionHistory::Version VersionHistory::keep(const QString& documentPath, const QByteArray& bytes,
                                             const QDateTime& when) const {
    makePrivateFolder(folder_);
    const QList<Version> kept = versions(documentPath);
    if (!kept.isEmpty() && kept.front().size == bytes.size() && read(kept.front()) == bytes) {
        return kept.front();
    }
    const QString digest = pathDigest(documentPath);
    // In the name to the millisecond, as it is read back.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(when.toMSecsSinceEpoch(), Qt::UTC);
    // Each try refuses to replace an existing file, so a name already taken moves on to the next
    // number; any other fault ends the loop at once.
    for (int beside = 0; beside < 10000; ++beside) {
        const QString path = folder_ + QLatin1Char('/') + nameOf(digest, at, beside);
        const os::FileFault fault =
            os::writeWholeFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                               static_cast<std::size_t>(bytes.size()), os::ExistingOutput::keep,
                               os::Readers::ownerOnly);
        if (!fault) {
            return {path, at, bytes.size()};
        }
        if (fault.kind != os::FileFault::exists) {
            throw FileError(FileError::Access::writing, fault, path);
        }
    }
    throw FileError(FileError::Access::writing, os::FileFault{os::FileFault::exists, 0}, folder_);
}

QByteArray VersionHistory::read(const Version& version) const {
    return readRegularFile(version.path);
}

// Returns the newest match; comparing sizes first spares reading files that cannot be equal.
std::optional<VersionHistory::Version>
VersionHistory::versionHolding(const QString& documentPath, const QByteArray& bytes) const {
    for (const Version& version : versions(documentPath)) {
        if (version.size == bytes.size() && read(version) == bytes) {
            return version;
        }
    }
    return std::nullopt;
}

// A version stays only if it meets both limits, counted per document. With `keepAtMost` 3 and five
// recent versions, the oldest two go; a single version past the age limit goes too.
void VersionHistory::prune(int keepAtMost, std::chrono::days notOlderThan,
                           const QDateTime& now) const {
    const QDateTime oldest =
        now.addSecs(-std::chrono::duration_cast<std::chrono::seconds>(notOlderThan).count());
    QHash<QString, int> keptOf;
    for (const Named& named : allVersions()) {
        // A digest met for the first time starts at 0.
        int& kept = keptOf[named.digest];
        if (kept < keepAtMost && named.version.kept >= oldest) {
            ++kept;
        } else {
            QFile::remove(named.version.path);
        }
    }
}

} // namespace veilnote
