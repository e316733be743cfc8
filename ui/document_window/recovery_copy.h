// Keeps the recovery copy of one window's unsaved edits (see recovery_store.h): written a few
// seconds after typing pauses, at once when asked (an ending session), and removed once the
// document is saved or its edits are discarded. A document without a password has no copy:
// there is nothing to encrypt it under.
//
// Writing a copy encrypts the whole text and waits for the disk, so after a pause it is done on
// a worker. Everything done to the copy passes one gate in the order it was asked for: a write
// still on its worker never lands after a newer write, a removal or a move.
#pragma once

#include "common/background_work.h"
#include "veilnote/document/recovery_store.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace veilnote {

class DocumentModel;

class RecoveryCopy : public QObject {
    Q_OBJECT

public:
    // How long typing pauses before the copy is written.
    static constexpr int defaultPauseMs = 3000;

    RecoveryCopy(DocumentModel& model, RecoveryStore store, QObject* parent = nullptr);
    ~RecoveryCopy() override;

    // Where the copy is kept: the copy of the document saved at that path (beside it, when an
    // earlier session's copy is there), or (empty) one of a never-saved document's own. A copy
    // kept elsewhere before moves along.
    void setDocumentPath(const QString& path);
    // Takes over a copy left by an editor that ended (a never-saved document restored).
    void adopt(const QString& copy);
    const QString& copyPath() const { return copy_; }

    void setPause(int milliseconds) { pause_.setInterval(milliseconds); }

    // Writes the copy now, on this thread, if there are edits to keep; false when it could not
    // be written. For the end of the program, which must not go before the copy is written.
    bool writeNow();
    // Writes the copy on a worker, if there are edits to keep (what the pause in typing does).
    void writeSoon();
    // A copy being written on a worker.
    bool isWriting() const { return writing_.isRunning(); }
    // Removes the copy: the edits are saved or thrown away.
    void discard();
    // Keeps the copy from now on, the window's end included: the program is ending with edits
    // unsaved.
    void keepWhenClosed() { keep_ = true; }

    // The order the copy's changes are made in, shared with the workers making them.
    struct Gate;

signals:
    // A copy could not be written: the reason, in words.
    void failed(const QString& reason);

private:
    // The next step in the copy's order.
    std::uint64_t nextStep() { return ++steps_; }

    DocumentModel& model_;
    RecoveryStore store_;
    QString copy_;
    QTimer pause_;
    bool written_ = false; // a copy may be at copy_
    bool keep_ = false;
    std::shared_ptr<Gate> gate_;
    std::uint64_t steps_ = 0;
    WorkTicket writing_;
};

} // namespace veilnote
