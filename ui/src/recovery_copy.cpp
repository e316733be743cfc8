/*
 * Keeps a copy of unsaved edits on disk, written when the edits pause and removed once the
 * document counts as unedited or this object goes. Each edit restarts one timer, and its timeout
 * calls writeNow. written_ tells whether there is a copy at copy_ to move or remove, and keep_
 * stops its removal.
 */
#include "veilnote/ui/recovery_copy.h"

#include "veilnote/document/document_file.h"
#include "veilnote/ui/document_model.h"

#include <QFile>
#include <QTextDocument>

namespace veilnote {

RecoveryCopy::RecoveryCopy(DocumentModel& model, RecoveryStore store, QObject* parent)
    : QObject(parent), model_(model), store_(std::move(store)) {
    copy_ = store_.newUntitledCopy();
    pause_.setSingleShot(true);
    pause_.setInterval(defaultPauseMs);
    connect(&pause_, &QTimer::timeout, this, &RecoveryCopy::writeNow);
    // Every edit starts the pause again; a text coming in (loading) is no edit.
    connect(model_.textDocument(), &QTextDocument::contentsChanged, this, [this] {
        if (model_.isEdited()) {
            pause_.start();
        }
    });
    connect(&model_, &DocumentModel::editedChanged, this, [this](bool edited) {
        if (edited) {
            pause_.start();
        } else {
            discard();
        }
    });
}

RecoveryCopy::~RecoveryCopy() {
    if (!keep_) {
        discard();
    }
}

void RecoveryCopy::setDocumentPath(const QString& path) {
    const QString next = path.isEmpty() ? store_.newUntitledCopy() : store_.copyFor(path);
    if (next == copy_) {
        return;
    }
    // QFile::rename does not overwrite, so a file already at the new path makes it fail. The old
    // copy is then removed, and the next writeNow writes to the new path.
    if (written_ && !QFile::rename(copy_, next)) {
        store_.remove(copy_);
        written_ = false;
    }
    copy_ = next;
}

void RecoveryCopy::adopt(const QString& copy) {
    // Under this editor's own name, so that no other editor takes it for one left behind.
    if (QFile::rename(copy, copy_)) {
        written_ = true;
    } else {
        // The rename failed: the copy is used where it lies, and later writes and removals go
        // there.
        copy_ = copy;
        written_ = QFile::exists(copy);
    }
}

bool RecoveryCopy::writeNow() {
    pause_.stop();
    if (!model_.isEdited()) {
        return true;
    }
    const VeilnoteDocument document = model_.document();
    if (document.state() == DocumentState::newDocument) {
        return true; // no password yet: nothing to keep the copy under
    }
    try {
        // A throw leaves written_ as it was, so a copy from an earlier pause is still removed
        // later.
        store_.write(copy_, document);
        written_ = true;
        return true;
    } catch (const std::exception& error) {
        emit failed(QString::fromUtf8(error.what()));
        return false;
    }
}

void RecoveryCopy::discard() {
    // Stopped first, or a pending timeout could write after the removal.
    pause_.stop();
    if (written_ && !keep_) {
        store_.remove(copy_);
        written_ = false;
    }
}

} // namespace veilnote
