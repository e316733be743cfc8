// The history of a document's saved versions: on each save the editor keeps the container the
// save replaces, in a private folder of the user's ($XDG_STATE_HOME/veilnote/history, 0700), as
// the recovery copies are kept (recovery_store.h). A version is those exact bytes: an ordinary
// document under the password and key it was saved with, 0600, so nothing is ever written there
// in the clear, and `veilnote-cli show` opens a version too. Versions are named after a digest of
// the document's path (never its name) and the time they were kept.
// A merge takes its common ancestor from here: the version holding the bytes the editor last read
// or wrote, which it looks up by those bytes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace veilnote {

class VersionHistory {
public:
    struct Version {
        QString path;
        QDateTime kept; // UTC, to the millisecond
        qint64 size = 0;
    };

    // The user's folder; under the test mode of QStandardPaths, one of the tests' own.
    static QString defaultFolder();
    explicit VersionHistory(QString folder = defaultFolder());

    const QString& folder() const { return folder_; }

    // Keeps `bytes`, the container that a save of the document at `documentPath` replaces, as its
    // version kept `when`; bytes the newest version already holds are not kept twice (that one is
    // returned). Creates the folder (0700) first. Throws FileError when it cannot: a folder that
    // is not the user's own, or a link, is refused (FileError::notOwnFolder).
    Version keep(const QString& documentPath, const QByteArray& bytes,
                 const QDateTime& when = QDateTime::currentDateTimeUtc()) const;

    // The versions of the document at `documentPath`, newest first. Only the user's own regular
    // files count, and only from a folder that keeping would accept (a real folder of the user's
    // own that nobody else may write to).
    QList<Version> versions(const QString& documentPath) const;

    // A version's bytes. Throws FileError when they cannot be read.
    QByteArray read(const Version& version) const;

    // The newest version of the document whose bytes are `bytes`, if one is kept.
    std::optional<Version> versionHolding(const QString& documentPath,
                                          const QByteArray& bytes) const;

    // Removes, of every document, the versions past its newest `keepAtMost` and those kept more
    // than `notOlderThan` before `now`.
    void prune(int keepAtMost = 20, std::chrono::days notOlderThan = std::chrono::days(90),
               const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

private:
    struct Named {
        QString digest;
        Version version;
        int beside = 0; // a second version kept in the same millisecond goes beside the first
    };
    // The versions in the folder, of every document, newest first.
    QList<Named> allVersions() const;

    QString folder_;
};

} // namespace veilnote
