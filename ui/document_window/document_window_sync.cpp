// The document window and the other versions of its document: the copies sync engines leave
// beside it when two machines saved it while apart (found when it opens and whenever its folder
// changes), the file as another program left it, and the history of the versions its saves
// replaced. Each is brought together with the window's text in the merge window, and the result
// comes back as one edit; a copy merged goes to the trash only once that edit is saved, so that
// nothing is removed that is not in the file.
#include "document_window/document_window.h"

#include "common/editor_settings.h"
#include "common/window_texts.h"
#include "document_window/bars/changed_on_disk_bar.h"
#include "document_window/bars/conflict_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "history_window/history_dialog.h"
#include "merge_window/merge_dialog.h"
#include "veilnote/document/error_words.h"
#include "veilnote/document/version_history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStatusBar>

#include <chrono>

namespace veilnote {

namespace {

// The other version of a merge, opened, and the text both sides went on from, when known.
struct OtherVersion {
    OpenedFile opened;
    os::FileStamp stamp; // the file as it was opened
    std::optional<QString> ancestor;
};

OtherVersion openOther(const QString& path, const QString& password, CostlyKeys costly,
                       const QByteArray& base, const QString& documentPassword) {
    OtherVersion other;
    other.stamp = os::FileStamp::at(QFile::encodeName(path).constData());
    other.opened = openDocumentFile(path, largestEditorFile, password, costly);
    if (other.opened.kind != OpenedFile::opened || base.isEmpty()) {
        return other;
    }
    // Under the document's password: the version the window read was the document's. One it
    // does not open (changed since) gives no ancestor, and the merge asks about every change.
    try {
        VeilnoteDocument ancestor = VeilnoteDocument::fromFileContents(base);
        ancestor.decrypt(documentPassword);
        other.ancestor = std::move(ancestor.plain);
    } catch (const std::exception&) {
    }
    return other;
}

// The file moved to the user's trash (the freedesktop one), where the desktop's file manager
// finds it. Qt keeps the trash in the user's data folder and, where that folder does not exist
// yet (a new account), falls back to the working folder, which may be the synced folder itself:
// made first, the user's own.
bool moveToTrash(const QString& path) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data)) {
        return false;
    }
    QString trashed;
    return QFile::moveToTrash(path, &trashed) && QFileInfo(trashed).isAbsolute();
}

} // namespace

void DocumentWindow::findConflictCopies() {
    if (path_.isEmpty()) {
        return;
    }
    if (conflictWork_.isRunning()) {
        conflictsChanged_ = true; // listed again once this listing is in
        return;
    }
    // A folder on a slow mount, or one another program keeps busy, lists at its own pace.
    conflictWork_ = startWork(
        this,
        [path = path_] {
            try {
                return conflictCopiesOf(path);
            } catch (const FileError&) {
                return QList<ConflictCopy>{}; // a folder that cannot be listed offers none
            }
        },
        [this](QList<ConflictCopy> copies) {
            offerConflictCopies(std::move(copies));
            if (std::exchange(conflictsChanged_, false)) {
                findConflictCopies();
            }
        });
}

void DocumentWindow::offerConflictCopies(QList<ConflictCopy> copies) {
    copies.removeIf([this](const ConflictCopy& copy) {
        return laterCopies_.contains(copy.path) || (mergedCopy_ && mergedCopy_->path == copy.path);
    });
    conflictCopies_ = std::move(copies);
    if (conflictCopies_.isEmpty()) {
        conflictBar_->hide();
        return;
    }
    const ConflictCopy& first = conflictCopies_.front();
    conflictBar_->present(QFileInfo(first.path).fileName(), first.made, first.timeKnown);
    conflictBar_->setMergeEnabled(content_->state().unlocked() && !content_->isSealedAgain());
}

void DocumentWindow::mergeConflictCopy() {
    if (conflictCopies_.isEmpty() || !model_->hasPassword() || content_->isSealedAgain()) {
        return;
    }
    MergeTarget target;
    target.copy = conflictCopies_.front().path;
    // A sync engine that kept the other machine's save under the document's name renamed this
    // one's to the copy: the same file, whose text this window holds. What is to be merged then
    // is the file on disk.
    const bool copyIsOurs = onDisk_.exists() && stampAt(target.copy).sameData(onDisk_);
    target.other = copyIsOurs ? path_ : target.copy;
    openOtherVersion(target, model_->password(), CostlyKeys::refused);
}

void DocumentWindow::compareWithDisk() {
    if (!model_->hasPassword() || content_->isSealedAgain()) {
        return;
    }
    openOtherVersion({path_, QString()}, model_->password(), CostlyKeys::refused);
}

void DocumentWindow::openOtherVersion(const MergeTarget& target, const QString& password,
                                      CostlyKeys costly) {
    if (mergeWork_.isRunning()) {
        return;
    }
    statusBar()->showMessage(localized(keys::comparingVersions));
    mergeWork_ = startWork(
        this,
        [path = target.other, password, costly, base = mergeBase_,
         documentPassword = model_->password()] {
            return openOther(path, password, costly, base, documentPassword);
        },
        [this, target, password, costly](OtherVersion other) {
            statusBar()->clearMessage();
            if (content_->isSealedAgain()) {
                return;
            }
            const QString name = QFileInfo(target.other).fileName();
            switch (other.opened.kind) {
            case OpenedFile::opened:
                showMerge(target, std::move(other.opened.document.plain), std::move(other.ancestor),
                          other.stamp);
                return;
            case OpenedFile::unreadable:
                prompts_.showError(this, localized(keys::openFailed),
                                   wordFileError(*other.opened.error));
                break;
            case OpenedFile::costlyKey:
                if (prompts_.allowCostlyKey(this, name, other.opened.cost)) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, target, password] {
                            openOtherVersion(target, password, CostlyKeys::allowed);
                        },
                        Qt::QueuedConnection);
                    return;
                }
                break;
            case OpenedFile::read:
            case OpenedFile::refused:
                if (password == model_->password()) {
                    // Saved under another password (changed on the other machine, say).
                    const BusyScope busy(*this);
                    const std::optional<QString> given =
                        target.other == path_ ? prompts_.askPasswordOnDisk(this, displayName())
                                              : prompts_.askCopyPassword(this, displayName(), name);
                    if (given && !content_->isSealedAgain()) {
                        QMetaObject::invokeMethod(
                            this,
                            [this, target, given = *given, costly] {
                                openOtherVersion(target, given, costly);
                            },
                            Qt::QueuedConnection);
                        return;
                    }
                } else {
                    prompts_.showError(this, localized(keys::openFailed),
                                       localized(keys::wrongPasswordOrCorrupted));
                }
                break;
            }
            // Nothing was merged: what the bars offered, they offer again.
            findConflictCopies();
            checkFileOnDisk();
        });
}

void DocumentWindow::showMerge(const MergeTarget& target, QString otherText,
                               std::optional<QString> ancestor, os::FileStamp otherStamp) {
    QString mine = model_->plain();
    // Two machines saved while apart: both changed the text since the version they shared. An
    // ancestor one side still holds unchanged is not that version (this window read a save of
    // its own that never reached the other machine), and would have the merge drop what the
    // other side lacks; without it every difference is asked about.
    if (!target.copy.isEmpty() && ancestor && (*ancestor == mine || *ancestor == otherText)) {
        ancestor.reset();
    }
    const QString title =
        target.other == path_ ? localized(keys::versionOnDisk) : QFileInfo(target.other).fileName();
    auto* merge = new MergeDialog({QString(), std::move(mine)}, {title, std::move(otherText)},
                                  std::move(ancestor), MergeDialog::Mode::merge, this);
    merge->setAttribute(Qt::WA_DeleteOnClose);
    connect(merge, &QDialog::finished, this, [this, merge, target, otherStamp](int result) {
        if (result == QDialog::Accepted && !content_->isSealedAgain()) {
            takeMerged(target, merge->mergedText(), merge->sameText(), otherStamp);
            return;
        }
        findConflictCopies();
        checkFileOnDisk();
    });
    merge->open();
}

void DocumentWindow::takeMerged(const MergeTarget& target, const QString& merged, bool sameText,
                                os::FileStamp otherStamp) {
    // The file on disk was merged (or found the same): a save now writes over it without asking
    // again, as after Keep Mine, as long as it is still what was merged.
    const bool diskMerged = target.other == path_;
    if (diskMerged) {
        keptMine_ = otherStamp;
        changedBar_->hide();
    }
    if (!sameText) {
        model_->replaceText(merged);
    }
    if (target.copy.isEmpty()) {
        return;
    }
    mergedCopy_ = MergedCopy{target.copy, diskMerged ? stampAt(target.copy) : otherStamp};
    // The same text as the document's, which the file on disk holds too: the copy can go now.
    // Otherwise it goes once what was merged is saved.
    if (sameText && !model_->isEdited() && (diskMerged || !fileChangedOnDisk())) {
        trashMergedCopy();
        return;
    }
    statusBar()->showMessage(
        localized(keys::mergedCopyGoesOnSave).arg(QFileInfo(target.copy).fileName()));
    offerConflictCopies(conflictCopies_);
}

void DocumentWindow::trashMergedCopy() {
    if (!mergedCopy_) {
        return;
    }
    const MergedCopy copy = *std::exchange(mergedCopy_, std::nullopt);
    const QString name = QFileInfo(copy.path).fileName();
    // Changed since it was merged (the sync engine brought a newer one): it holds something the
    // file does not, and stays to be offered again.
    if (!stampAt(copy.path).sameData(copy.stamp)) {
        statusBar()->showMessage(localized(keys::copyChangedSinceMerge).arg(name));
    } else if (!moveToTrash(copy.path)) {
        statusBar()->showMessage(localized(keys::copyNotTrashed).arg(name));
    } else {
        statusBar()->showMessage(localized(keys::copyTrashed).arg(name));
    }
    findConflictCopies();
}

void DocumentWindow::showHistory() {
    if (path_.isEmpty() || !model_->hasPassword() || content_->isSealedAgain()) {
        return;
    }
    auto* history = new HistoryDialog(
        path_, displayName(), model_->password(), [this] { return model_->plain(); },
        VersionHistory(), this);
    history->setAttribute(Qt::WA_DeleteOnClose);
    connect(history, &QDialog::finished, this, [this, history](int result) {
        if (result == QDialog::Accepted && !content_->isSealedAgain()) {
            model_->replaceText(history->restoredText());
            statusBar()->showMessage(localized(keys::versionRestored));
        }
    });
    history->open();
}

} // namespace veilnote
