// Recovery copies of unsaved edits: while a document has edits not yet saved, the editor keeps
// a copy of it in a private folder of the user's ($XDG_STATE_HOME/veilnote/recovery, 0700), so
// a session that ends under it (a logout, a crash, a power cut) loses at most the last few
// seconds. A copy is an ordinary document file under the document's own password, 0600: the
// text is never written anywhere unencrypted, and `veilnote-cli show` opens a copy too.
#pragma once

#include "veilnote/document/veilnote_document.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace veilnote {

class RecoveryStore {
public:
    // The user's folder; under the test mode of QStandardPaths, one of the tests' own.
    static QString defaultFolder();
    explicit RecoveryStore(QString folder = defaultFolder());

    const QString& folder() const { return folder_; }

    // The copy for the document saved at `documentPath`, and a new name for the copy of a
    // document that was never saved.
    QString copyFor(const QString& documentPath) const;
    QString newUntitledCopy() const;
    // A name beside copyFor, for a window whose document already has a copy there that it did
    // not write (an earlier session's, not yet restored or discarded): never written over.
    QString besideCopyFor(const QString& documentPath) const;
    // The copies kept of the document at `documentPath` (copyFor's and those beside it), oldest
    // first.
    QStringList copiesFor(const QString& documentPath) const;

    // Writes the copy, creating the folder (0700) first. Throws FileError when it cannot: a
    // folder that is not the user's own, or a link, is refused.
    void write(const QString& copy, const VeilnoteDocument& document) const;
    // Removes a copy, if there is one; a copy elsewhere than in this folder is left alone.
    void remove(const QString& copy) const;

    // The copies of never-saved documents that no running editor is keeping (left by one that
    // ended), oldest first. Asked at the start, before this editor keeps copies of its own.
    // Like copiesFor, it lists only from a folder that writing would accept (a real folder of the
    // user's own that nobody else may write to), and only the user's own regular files.
    QStringList abandonedUntitledCopies() const;

    // When a copy was written; invalid when there is none.
    static QDateTime writtenAt(const QString& copy);

private:
    // What the copies of one document are named after: a digest of its path.
    static QString nameOfCopiesFor(const QString& documentPath);

    QString folder_;
};

} // namespace veilnote
