// The document window and its file: saving (and what it asks first), the file as another program
// leaves it (the bar above the text, reloading), and the recovery copy of unsaved edits. Reading
// the file and opening it with a password take as long as the file and its key ask, so they run
// on a worker; the window goes on meanwhile, and a lock gives them up.
#include "document_window/document_window.h"

#include "common/editor_settings.h"
#include "common/window_texts.h"
#include "document_window/bars/changed_on_disk_bar.h"
#include "document_window/bars/conflict_bar.h"
#include "document_window/bars/upgrade_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/recovery_copy.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/error_words.h"
#include "veilnote/document/opened_file.h"
#include "veilnote/document/recovery_store.h"
#include "veilnote/document/veilnote_error.h"
#include "veilnote/document/version_history.h"

#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include <chrono>

namespace veilnote {

os::FileStamp DocumentWindow::stampAt(const QString& path) {
    return path.isEmpty() ? os::FileStamp{}
                          : os::FileStamp::at(QFile::encodeName(path).constData());
}

template <class Work, class Done>
bool DocumentWindow::waitForFileWork(const char* doing, Work work, Done done) {
    statusBar()->showMessage(localized(doing));
    saveWork_ = startWork(this, std::move(work), std::move(done));
    const bool delivered = saveWork_.wait();
    statusBar()->clearMessage();
    return delivered;
}

bool DocumentWindow::save() {
    // One save at a time: a second one asked for while the first waits is no save of its own.
    if (saveWork_.isRunning()) {
        return false;
    }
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
        const std::optional<DocumentPrompts::PasswordOnDisk> password = passwordOnDisk();
        if (!password) {
            return false;
        }
        const bool keptMine = keptMine_.exists() && stampAt(path_).sameData(keptMine_) &&
                              *password == DocumentPrompts::PasswordOnDisk::same;
        if (!keptMine) {
            switch (prompts_.askChangedOnDisk(this, displayName(), *password)) {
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

std::optional<DocumentPrompts::PasswordOnDisk> DocumentWindow::passwordOnDisk() {
    if (!model_->hasPassword()) {
        return DocumentPrompts::PasswordOnDisk::locked; // the text is sealed
    }
    const QString password = model_->password();
    std::optional<DocumentPrompts::PasswordOnDisk> answer;
    waitForFileWork(
        keys::checkingFileOnDisk,
        // A key far costlier than Veilnote's is not derived for a check: no telling then.
        [path = path_, password] {
            return openDocumentFile(path, largestEditorFile, password, CostlyKeys::refused);
        },
        [&answer](const OpenedFile& onDisk) {
            switch (onDisk.kind) {
            case OpenedFile::opened:
                answer = DocumentPrompts::PasswordOnDisk::same;
                break;
            case OpenedFile::refused:
                answer = DocumentPrompts::PasswordOnDisk::other;
                break;
            case OpenedFile::unreadable:
                // Gone: no password of its own to lose. Unreadable: no telling.
                answer = onDisk.error && onDisk.error->fault().isMissing()
                             ? DocumentPrompts::PasswordOnDisk::same
                             : DocumentPrompts::PasswordOnDisk::uncheckable;
                break;
            case OpenedFile::read:
            case OpenedFile::costlyKey:
                answer = DocumentPrompts::PasswordOnDisk::uncheckable;
                break;
            }
        });
    return answer;
}

// The document takes the password the file on disk has now, once it opens that file.
bool DocumentWindow::takePasswordOnDisk() {
    const std::optional<QString> password = prompts_.askPasswordOnDisk(this, displayName());
    if (!password) {
        return false;
    }
    struct Taken {
        bool opens = false;
        bool keyFailed = false;
        DocumentKey key;
    };
    std::optional<Taken> taken;
    // The password must open the file; the document then takes it in its own format, which
    // for the stronger one means a key of its own.
    const bool checked = waitForFileWork(
        keys::checkingFileOnDisk,
        [path = path_, password = *password, format = model_->document().format()] {
            Taken result;
            result.opens =
                openDocumentFile(path, largestEditorFile, password, CostlyKeys::refused).kind ==
                OpenedFile::opened;
            if (result.opens) {
                try {
                    result.key = VeilnoteDocument::deriveKey(password, format);
                } catch (const KeyDerivationError&) {
                    result.keyFailed = true;
                }
            }
            return result;
        },
        [&taken](Taken result) { taken = std::move(result); });
    if (!checked) {
        return false;
    }
    if (!taken->opens) {
        prompts_.showError(this, localized(keys::saveFailed),
                           localized(keys::wrongPasswordOrCorrupted));
        return false;
    }
    if (taken->keyFailed) {
        prompts_.showError(this, localized(keys::saveFailed), localized(keys::outOfMemory));
        return false;
    }
    VeilnoteDocument document = model_->document();
    document.changePasswordAndKey(*password, std::move(taken->key));
    model_->store(std::move(document));
    return true;
}

bool DocumentWindow::saveAs() {
    if (saveWork_.isRunning()) {
        return false;
    }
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
    if (!model_->hasPassword() && model_->document().state() == DocumentState::newDocument) {
        saveAfterPassword_ = content_->offerNewPassword();
        return true;
    }
    return false;
}

bool DocumentWindow::writeTo(const QString& path) {
    // What the save replaces stays in the history of saved versions ("I saved over something I
    // needed"); a history that cannot keep it is said, and the save goes on.
    if (!keepReplacedVersion(path)) {
        return false; // given up by a lock, as the check before a save is
    }
    QByteArray written;
    try {
        written = model_->document().fileContents();
        writeFileAtomically(path, written);
    } catch (const std::exception& error) {
        // Encryption or the file failed: nothing was replaced, the window keeps everything.
        prompts_.showError(this, localized(keys::saveFailed), wordSaveError(error));
        return false;
    }
    model_->clearEdited();
    // Saved while locked: what is on disk holds the edits, and unlocking must not mark them
    // again.
    editedWhenLocked_ = false;
    if (!upgradeBar_->isOffering() && model_->document().format()) {
        upgradeBar_->hide(); // the upgrade it told of is on disk now
    }
    if (mergeBase_.isEmpty()) {
        mergeBase_ = std::move(written); // a document this window made: its first version
    }
    if (path == path_) {
        rememberFileOnDisk();
        trashMergedCopy();
    }
    return true;
}

bool DocumentWindow::keepReplacedVersion(const QString& path) {
    const EditorSettings::HistoryLimits limits =
        settings_ != nullptr ? settings_->historyLimits() : EditorSettings::HistoryLimits{};
    struct Kept {
        std::optional<FileError> error;
    };
    return waitForFileWork(
        keys::keepingVersion,
        [path, limits] {
            Kept kept;
            try {
                const VersionHistory history;
                if (limits.versions > 0 && QFileInfo::exists(path)) {
                    const QByteArray replaced = readRegularFile(path, largestEditorFile);
                    history.keep(path, replaced);
                }
                history.prune(limits.versions, std::chrono::days(limits.days));
            } catch (const FileError& error) {
                kept.error = error;
            }
            return kept;
        },
        [this](const Kept& kept) {
            if (kept.error && !kept.error->fault().isMissing()) {
                statusBar()->showMessage(
                    localized(keys::versionNotKept).arg(wordFileError(*kept.error)));
            }
        });
}

void DocumentWindow::offerUpgrade() {
    const bool declined =
        upgradeDeclined_ || (settings_ != nullptr && settings_->upgradeDeclined(path_));
    if (path_.isEmpty() || declined || !model_->hasPassword() || !content_->state().unlocked() ||
        content_->isSealedAgain() || model_->document().format() || upgradeWork_.isRunning()) {
        return;
    }
    upgradeBar_->offer();
}

void DocumentWindow::upgradeFormat() {
    if (upgradeWork_.isRunning() || !model_->hasPassword() || content_->isSealedAgain()) {
        return;
    }
    upgradeBar_->showUpgrading();
    // The same password, a key of the stronger format under a new salt: about a second.
    upgradeWork_ = startWork(
        this,
        [password = model_->password()] {
            std::optional<DocumentKey> key;
            try {
                key = VeilnoteDocument::deriveKey(password, StrongFormat{});
            } catch (const KeyDerivationError&) {
            }
            return key;
        },
        [this](std::optional<DocumentKey> key) {
            VeilnoteDocument upgraded = model_->document();
            if (!key || !upgraded.changePasswordAndKey(upgraded.passwordText(), std::move(*key))) {
                statusBar()->showMessage(localized(keys::outOfMemory));
                upgradeBar_->offer();
                return;
            }
            // An edit like a new password: nothing on disk changes until the next save.
            model_->store(std::move(upgraded));
            upgradeBar_->showUpgraded();
        });
}

void DocumentWindow::restoreFrom(const QString& copy) {
    restored_ = true;
    recovery_->adopt(copy);
}

// The copies an earlier session kept of this document, one after another: each is read with the
// document's password, or with the one it was kept under (asked for), and offered; one that is not
// answered stays for the next time.
void DocumentWindow::offerRecovery() {
    if (path_.isEmpty()) {
        return;
    }
    copiesToOffer_ = RecoveryStore().copiesFor(path_);
    copiesToOffer_.removeAll(recovery_->copyPath());
    offerNextCopy();
}

void DocumentWindow::offerNextCopy() {
    if (copiesToOffer_.isEmpty() || fileWork_.isRunning() || content_->isSealedAgain()) {
        copiesToOffer_.clear();
        return;
    }
    offerCopy(copiesToOffer_.takeFirst(), model_->password());
}

void DocumentWindow::offerCopy(const QString& copy, const QString& password) {
    fileWork_ = startWork(
        this,
        [copy, password] {
            return openDocumentFile(copy, largestEditorFile, password, CostlyKeys::refused);
        },
        [this, copy, password](const OpenedFile& found) {
            const bool underAnother = password != model_->password();
            if (found.kind == OpenedFile::refused && !underAnother) {
                // Kept under the password the document had then: never written over, offered
                // with that password.
                const BusyScope busy(*this);
                const std::optional<QString> given = prompts_.askRecoveryPassword(
                    this, displayName(), RecoveryStore::writtenAt(copy));
                if (given && !content_->isSealedAgain()) {
                    QMetaObject::invokeMethod(
                        this, [this, copy, given = *given] { offerCopy(copy, given); },
                        Qt::QueuedConnection);
                    return;
                }
            } else if (found.kind == OpenedFile::refused) {
                prompts_.showError(this, localized(keys::openFailed),
                                   localized(keys::wrongPasswordOrCorrupted));
            } else if (found.kind == OpenedFile::opened && offerFound(copy, found.document.plain)) {
                copiesToOffer_.clear(); // restored: the others stay for another time
                return;
            }
            QMetaObject::invokeMethod(this, &DocumentWindow::offerNextCopy, Qt::QueuedConnection);
        });
}

bool DocumentWindow::offerFound(const QString& copy, QString found) {
    if (content_->isSealedAgain()) {
        return false;
    }
    if (found == model_->plain()) {
        RecoveryStore().remove(copy); // nothing that is not on disk
        return false;
    }
    const BusyScope busy(*this);
    switch (prompts_.askRestore(this, displayName(), RecoveryStore::writtenAt(copy))) {
    case DocumentPrompts::RecoveryAnswer::restore: {
        VeilnoteDocument document = model_->document();
        document.plain = std::move(found);
        model_->store(std::move(document)); // edited: the changes are not on disk
        recovery_->adopt(copy);
        return true;
    }
    case DocumentPrompts::RecoveryAnswer::discard:
        RecoveryStore().remove(copy);
        return false;
    case DocumentPrompts::RecoveryAnswer::later:
        return false; // kept, and asked about again when the document next opens
    }
    return false;
}

bool DocumentWindow::fileChangedOnDisk() const {
    return !path_.isEmpty() && onDisk_.exists() && !stampAt(path_).sameData(onDisk_);
}

void DocumentWindow::followFile() {
    recovery_->setDocumentPath(path_);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DocumentWindow::checkFileOnDisk);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &DocumentWindow::checkFileOnDisk);
    connect(changedBar_, &ChangedOnDiskBar::reloadChosen, this, &DocumentWindow::reloadFromDisk);
    connect(changedBar_, &ChangedOnDiskBar::keepMineChosen, this,
            [this] { keptMine_ = stampAt(path_); });
    connect(changedBar_, &ChangedOnDiskBar::compareChosen, this, &DocumentWindow::compareWithDisk);
    connect(conflictBar_, &ConflictBar::mergeChosen, this, &DocumentWindow::mergeConflictCopy);
    connect(conflictBar_, &ConflictBar::laterChosen, this, [this] {
        for (const ConflictCopy& copy : conflictCopies_) {
            laterCopies_.append(copy.path);
        }
        conflictCopies_.clear();
    });
    mergeBase_ = model_->document().cipher;
    connect(upgradeBar_, &UpgradeBar::upgradeChosen, this, &DocumentWindow::upgradeFormat);
    connect(upgradeBar_, &UpgradeBar::notNowChosen, this, [this] {
        upgradeDeclined_ = true;
        if (settings_ != nullptr) {
            settings_->declineUpgrade(path_);
        }
    });
    rememberFileOnDisk();
}

void DocumentWindow::rememberFileOnDisk() {
    onDisk_ = stampAt(path_);
    keptMine_ = {};
    changedBar_->hide();
    watchFile();
    findConflictCopies();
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
    // A copy a sync engine leaves appears in the folder, not in the file.
    findConflictCopies();
    const os::FileStamp now = stampAt(path_);
    if (now.sameData(onDisk_) || (keptMine_.exists() && now.sameData(keptMine_))) {
        return; // as this window wrote or read it, or as the user chose to leave it
    }
    changedBar_->present(displayName(), !now.exists());
    changedBar_->setReloadEnabled(!content_->isSealedAgain() && content_->state().unlocked());
}

// Takes in the file as it is on disk now: under the document's password, or (changed by
// another program, veilnote-cli passwd say) the one the user gives for it. Unsaved edits are
// thrown away only when the user says so, and Undo brings them back.
void DocumentWindow::reloadFromDisk() {
    if (fileWork_.isRunning()) {
        return;
    }
    if (model_->isEdited()) {
        const BusyScope busy(*this);
        if (!prompts_.confirmReload(this, displayName())) {
            changedBar_->present(displayName(), false);
            return;
        }
    }
    if (content_->isSealedAgain()) {
        return; // locked while asking
    }
    reloadWith(model_->password(), CostlyKeys::refused);
}

void DocumentWindow::reloadWith(const QString& password, CostlyKeys costly) {
    statusBar()->showMessage(localized(keys::reloading));
    fileWork_ = startWork(
        this,
        [path = path_, password, costly] {
            return openDocumentFile(path, largestEditorFile, password, costly);
        },
        [this, password, costly](OpenedFile onDisk) {
            statusBar()->clearMessage();
            const BusyScope busy(*this);
            switch (onDisk.kind) {
            case OpenedFile::opened:
                takeInReloaded(std::move(onDisk.document));
                return;
            case OpenedFile::unreadable:
                prompts_.showError(this, localized(keys::openFailed), wordFileError(*onDisk.error));
                return;
            case OpenedFile::costlyKey:
                if (prompts_.allowCostlyKey(this, displayName(), onDisk.cost)) {
                    QMetaObject::invokeMethod(
                        this, [this, password] { reloadWith(password, CostlyKeys::allowed); },
                        Qt::QueuedConnection);
                } else {
                    changedBar_->present(displayName(), false);
                }
                return;
            case OpenedFile::read:
            case OpenedFile::refused:
                break;
            }
            if (password != model_->password()) {
                // The password the user gave for the file does not open it either.
                prompts_.showError(this, localized(keys::openFailed),
                                   localized(keys::wrongPasswordOrCorrupted));
                changedBar_->present(displayName(), false);
                return;
            }
            const std::optional<QString> other = prompts_.askPasswordOnDisk(this, displayName());
            if (!other || content_->isSealedAgain()) {
                changedBar_->present(displayName(), false);
                return;
            }
            QMetaObject::invokeMethod(
                this, [this, other = *other, costly] { reloadWith(other, costly); },
                Qt::QueuedConnection);
        });
}

void DocumentWindow::takeInReloaded(VeilnoteDocument document) {
    mergeBase_ = document.cipher;
    model_->takeIn(std::move(document));
    rememberFileOnDisk();
}

} // namespace veilnote
