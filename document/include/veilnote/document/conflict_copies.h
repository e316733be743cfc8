// The copies that sync engines make of a document when two machines changed it while apart:
// each keeps one side's change under the document's name and the other beside it, named after
// the conflict. The editor offers them for merging; the command line lists them.
//   Syncthing  NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT  (DEVICE: 7 characters of an ID)
//   Nextcloud  NAME (conflicted copy YYYY-MM-DD HHMMSS).EXT
//   Dropbox    NAME (SOMEONE's conflicted copy YYYY-MM-DD).EXT
//   Seafile    NAME (SFConflict EMAIL YYYY-MM-DD-HH-MM-SS).EXT
// EXT is the document's last extension; a document without one has copies without one. Only the
// user's own regular files count, found in a folder reached without another user's link
// (os/own_files.h): a copy planted by someone else is never offered.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace veilnote {

struct ConflictCopy {
    enum class Engine { syncthing, nextcloud, dropbox, seafile };

    Engine engine = Engine::syncthing;
    // The copy's path: beside the document, or only its file name from conflictCopyOf.
    QString path;
    // When the name says the copy was made, in local time. A Dropbox name gives only the day:
    // then it is the day's start, and `timeKnown` is false.
    QDateTime made;
    bool timeKnown = true;
    // Whom the name says it came from: Syncthing's device (7 characters of its ID), Dropbox's
    // someone, Seafile's e-mail address; empty for Nextcloud.
    QString from;
};

// Whether the file named `fileName` would be a conflict copy of the document named
// `documentName` (file names, without folders); what its name says if so. For a file that
// appears in the folder while the document is open: the name alone says nothing of the file, so
// a copy is offered only once conflictCopiesOf lists it.
std::optional<ConflictCopy> conflictCopyOf(const QString& documentName, const QString& fileName);

// The conflict copies beside the document at `documentPath`, oldest first. Throws FileError
// (os/file_fault.h's kinds) when its folder cannot be listed.
QList<ConflictCopy> conflictCopiesOf(const QString& documentPath);

// Every document of a folder (its own regular files named *`suffix`) with its conflict copies,
// in the order of their names; a file that is itself a conflict copy of another document there
// is none of the documents. Throws FileError when the folder cannot be listed.
struct DocumentCopies {
    QString document;
    QList<ConflictCopy> copies;
};
QList<DocumentCopies> conflictCopiesIn(const QString& folder,
                                       const QString& suffix = QStringLiteral(".vnote"));

} // namespace veilnote
