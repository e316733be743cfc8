// The document window and its file: saving (and what it asks first), the file as another program
// leaves it (the bar above the text, reloading), and the recovery copy of unsaved edits.
#include "veilnote/ui/document_window.h"

#include "changed_on_disk_bar.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/recovery_store.h"
#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_error.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_model.h"
#include "veilnote/ui/recovery_copy.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace veilnote {

os::FileStamp DocumentWindow::stampAt(const QString& path) {
    return path.isEmpty() ? os::FileStamp{}
                          : os::FileStamp::at(QFile::encodeName(path).constData());
}

bool DocumentWindow::save() {
    const BusyScope busy(*this);
    if (needsPasswordFirst()) {
        return false;
    }
    if (path_.isEmpty()) {
        return saveAs();
    }
    if (fileChangedOnDisk()) {
        // Another program (a synced folder, an editor elsewhere, veilnote-cli passwd) wrote the
        // file meanwhile, maybe under another password. Read once: it decrypts the whole file.
        const DocumentPrompts::PasswordOnDisk password = passwordOnDisk();
        const bool keptMine = keptMine_.exists() && stampAt(path_).sameData(keptMine_) &&
                              password == DocumentPrompts::PasswordOnDisk::same;
        if (!keptMine) {
            switch (prompts_.askChangedOnDisk(this, displayName(), password)) {
            case DocumentPrompts::ChangedAnswer::overwrite:
            case DocumentPrompts::ChangedAnswer::keepMyPassword:
                break;
            case DocumentPrompts::ChangedAnswer::useItsPassword:
                if (!takePasswordOnDisk()) {
                    return false;
                }
                break;
            case DocumentPrompts::ChangedAnswer::saveElsewhere:
                return saveAs();
            case DocumentPrompts::ChangedAnswer::cancel:
                return false;
            }
        }
    }
    return writeTo(path_);
}

DocumentPrompts::PasswordOnDisk DocumentWindow::passwordOnDisk() const {
    const QString password = model_->document().password;
    if (password.isEmpty()) {
        return DocumentPrompts::PasswordOnDisk::unknown; // locked: the text is sealed
    }
    try {
        VeilnoteDocument onDisk = readDocument(path_, largestEditorFile);
        onDisk.decrypt(password);
        return DocumentPrompts::PasswordOnDisk::same;
    } catch (const VeilnoteError&) {
        return DocumentPrompts::PasswordOnDisk::other;
    } catch (const FileError& error) {
        // Gone: no password of its own to lose. Unreadable: no telling.
        return error.code() == FileError::fileReadNoSuchFile
                   ? DocumentPrompts::PasswordOnDisk::same
                   : DocumentPrompts::PasswordOnDisk::unknown;
    } catch (const std::exception&) {
        return DocumentPrompts::PasswordOnDisk::unknown;
    }
}

// The document takes the password the file on disk has now, once it opens that file.
bool DocumentWindow::takePasswordOnDisk() {
    const std::optional<QString> password = prompts_.askPasswordOnDisk(this, displayName());
    if (!password) {
        return false;
    }
    try {
        VeilnoteDocument onDisk = readDocument(path_, largestEditorFile);
        onDisk.decrypt(*password);
    } catch (const std::exception&) {
        prompts_.showError(this, localized(keys::saveFailed), localized(keys::wrongPassword));
        return false;
    }
    VeilnoteDocument document = model_->document();
    document.changePassword(*password);
    model_->store(std::move(document));
    return true;
}

bool DocumentWindow::saveAs() {
    const BusyScope busy(*this);
    if (needsPasswordFirst()) {
        return false;
    }
    const QString suggestion = path_.isEmpty() ? untitledName_ + QStringLiteral(".vnote") : path_;
    const std::optional<QString> path = prompts_.askSavePath(this, suggestion);
    if (!path || !writeTo(*path)) {
        return false;
    }
    if (*path != path_) {
        path_ = *path;
        recovery_->setDocumentPath(path_);
        updateTitle();
        emit filePathChanged(path_);
    }
    rememberFileOnDisk();
    return true;
}

// A document without a password is never written (it would be an empty file that opens under
// no password): the sheet asks for one first, and the save goes on once it has one.
bool DocumentWindow::needsPasswordFirst() {
    const VeilnoteDocument document = model_->document();
    if (document.state() != DocumentState::newDocument) {
        return false;
    }
    saveAfterPassword_ = content_->offerNewPassword();
    return true;
}

bool DocumentWindow::writeTo(const QString& path) {
    try {
        writeDocument(path, model_->document());
    } catch (const std::exception& error) {
        // Encryption or the file failed: nothing was replaced, the window keeps everything.
        prompts_.showError(this, localized(keys::saveFailed), QString::fromUtf8(error.what()));
        return false;
    }
    model_->clearEdited();
    // Saved while locked: what is on disk holds the edits, and unlocking must not mark them
    // again.
    editedWhenLocked_ = false;
    if (path == path_) {
        rememberFileOnDisk();
    }
    return true;
}

void DocumentWindow::restoreFrom(const QString& copy) {
    restored_ = true;
    recovery_->adopt(copy);
}

void DocumentWindow::offerRecovery() {
    const QString copy = recovery_->copyPath();
    if (path_.isEmpty() || !QFile::exists(copy)) {
        return;
    }
    VeilnoteDocument found;
    try {
        found = readDocument(copy, largestEditorFile);
        found.decrypt(model_->document().password);
    } catch (const std::exception&) {
        // Kept under another password (changed since): `veilnote-cli show` still opens it.
        return;
    }
    if (found.plain == model_->plain()) {
        RecoveryStore().remove(copy); // nothing that is not on disk
        return;
    }
    const BusyScope busy(*this);
    switch (prompts_.askRestore(this, displayName(), RecoveryStore::writtenAt(copy))) {
    case DocumentPrompts::RecoveryAnswer::restore: {
        VeilnoteDocument document = model_->document();
        document.plain = std::move(found.plain);
        model_->store(std::move(document)); // edited: the changes are not on disk
        recovery_->adopt(copy);
        break;
    }
    case DocumentPrompts::RecoveryAnswer::discard:
        RecoveryStore().remove(copy);
        break;
    }
}

bool DocumentWindow::fileChangedOnDisk() const {
    return !path_.isEmpty() && onDisk_.exists() && !stampAt(path_).sameData(onDisk_);
}

void DocumentWindow::rememberFileOnDisk() {
    onDisk_ = stampAt(path_);
    keptMine_ = {};
    changedBar_->hide();
    watchFile();
}

void DocumentWindow::watchFile() {
    if (!watcher_.files().isEmpty() || !watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.files() + watcher_.directories());
    }
    if (path_.isEmpty()) {
        return;
    }
    watcher_.addPath(QFileInfo(path_).absolutePath());
    if (QFileInfo::exists(path_)) {
        watcher_.addPath(path_);
    }
}

void DocumentWindow::checkFileOnDisk() {
    if (path_.isEmpty()) {
        return;
    }
    // A file replaced (a save, ours or another program's) is watched anew.
    if (QFileInfo::exists(path_) && !watcher_.files().contains(path_)) {
        watcher_.addPath(path_);
    }
    const os::FileStamp now = stampAt(path_);
    if (now.sameData(onDisk_) || (keptMine_.exists() && now.sameData(keptMine_))) {
        return; // as this window wrote or read it, or as the user chose to leave it
    }
    changedBar_->present(displayName(), !now.exists());
    changedBar_->setReloadEnabled(!content_->isLocked() && content_->state().unlocked());
}

// Takes in the file as it is on disk now: under the document's password, or (changed by
// another program, veilnote-cli passwd say) the one the user gives for it.
void DocumentWindow::reloadFromDisk() {
    const BusyScope busy(*this);
    VeilnoteDocument onDisk;
    try {
        onDisk = readDocument(path_, largestEditorFile);
    } catch (const FileError& error) {
        prompts_.showError(this, localized(keys::openFailed), QString::fromUtf8(error.what()));
        return;
    }
    const QString password = model_->document().password;
    try {
        onDisk.decrypt(password);
    } catch (const VeilnoteError&) {
        const std::optional<QString> other = prompts_.askPasswordOnDisk(this, displayName());
        if (!other) {
            changedBar_->present(displayName(), false);
            return;
        }
        try {
            onDisk.decrypt(*other);
        } catch (const std::exception&) {
            prompts_.showError(this, localized(keys::openFailed), localized(keys::wrongPassword));
            changedBar_->present(displayName(), false);
            return;
        }
    }
    model_->store(std::move(onDisk));
    model_->clearEdited();
    rememberFileOnDisk();
}

} // namespace veilnote
