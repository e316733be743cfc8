// Keeps the recovery copy of one window's unsaved edits (see recovery_store.h): written a few
// seconds after typing pauses, at once when asked (an ending session), and removed once the
// document is saved or its edits are discarded. A document without a password has no copy:
// there is nothing to encrypt it under.
#pragma once

#include "veilnote/document/recovery_store.h"

#include <QObject>
#include <QTimer>

namespace veilnote {

class DocumentModel;

class RecoveryCopy : public QObject {
    Q_OBJECT

public:
    // How long typing pauses before the copy is written.
    static constexpr int defaultPauseMs = 3000;

    RecoveryCopy(DocumentModel& model, RecoveryStore store, QObject* parent = nullptr);
    ~RecoveryCopy() override;

    // Where the copy is kept: the copy of the document saved at that path, or (empty) one of
    // a never-saved document's own. A copy kept elsewhere before moves along.
    void setDocumentPath(const QString& path);
    // Takes over a copy left by an editor that ended (a never-saved document restored).
    void adopt(const QString& copy);
    const QString& copyPath() const { return copy_; }

    void setPause(int milliseconds) { pause_.setInterval(milliseconds); }

    // Writes the copy now, if there are edits to keep; false when it could not be written.
    bool writeNow();
    // Removes the copy: the edits are saved or thrown away.
    void discard();
    // Keeps the copy from now on, the window's end included: the program is ending with edits
    // unsaved.
    void keepWhenClosed() { keep_ = true; }

signals:
    // A copy could not be written: the reason, in words.
    void failed(const QString& reason);

private:
    DocumentModel& model_;
    RecoveryStore store_;
    QString copy_;
    QTimer pause_;
    bool written_ = false;
    bool keep_ = false;
};

} // namespace veilnote
