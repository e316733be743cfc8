// One top-level window per document: the editor view, the File, Edit, View, Type and Tools
// menus, the typing toolbar, the find bar and the status bar, saving, and the question before
// an edited window closes.
#pragma once

#include "common/background_work.h"
#include "common/clean_marker.h"
#include "veilnote/document/conflict_copies.h"
#include "veilnote/document/opened_file.h"
#include "veilnote/document/veilnote_document.h"
#include "veilnote/os/file_stamp.h"

#include "document_window/document_prompts.h"

#include <QFileSystemWatcher>
#include <QMainWindow>

class QLabel;
class QMenu;

namespace veilnote {

class ChangedOnDiskBar;
class ConflictBar;
class ContentView;
class DocumentModel;
class EditorSettings;
class FindBar;
class RecoveryCopy;
class UpgradeBar;

class DocumentWindow : public QMainWindow, public DocumentWindowHost {
    Q_OBJECT

public:
    // path is empty for a document never saved; untitledName names it until it is.
    DocumentWindow(VeilnoteDocument document, QString path, QString untitledName,
                   DocumentPrompts& prompts, QWidget* parent = nullptr);

    const QString& filePath() const { return path_; }
    QString displayName() const;
    DocumentModel& model() const { return *model_; }
    ContentView* contentView() const { return content_; }
    QAction* encryptFileAction() const { return encryptFile_; }
    QAction* decryptFileAction() const { return decryptFile_; }
    FindBar* findBar() const { return findBar_; }
    QLabel* positionLabel() const { return position_; }
    RecoveryCopy& recoveryCopy() const { return *recovery_; }
    // Shown above the text while the file was changed by another program.
    ChangedOnDiskBar* changedOnDiskBar() const { return changedBar_; }
    // Shown above the text while a document of the original format is offered the stronger one.
    UpgradeBar* upgradeBar() const { return upgradeBar_; }
    // Shown above the text while a sync engine's copy of the document waits beside it.
    ConflictBar* conflictBar() const { return conflictBar_; }
    // The conflict copies this window is offering (the bar shows the first), oldest first.
    const QList<ConflictCopy>& conflictCopies() const { return conflictCopies_; }

    // A never-saved document restored from the copy an editor that ended left: it keeps that
    // copy, and once unlocked its text counts as edited.
    void restoreFrom(const QString& copy);

    // The document's key asks far more than Veilnote's own, and the question whether to derive
    // it was closed by a lock, unanswered: the window stays locked, its sheet away, until File
    // → Unlock… asks the question again.
    void holdUntilConsent(const KeyCost& cost);

    // Shows text as the settings say, follows their changes and keeps its own there (zoom,
    // wrap, font, recent files). Without settings a window keeps its choices to itself.
    void useSettings(EditorSettings* settings);

    // The merge window for the first conflict copy offered: with the document's text and the
    // copy's (or, when the copy is what this window last read or wrote, the file's on disk now).
    void mergeConflictCopy();
    // The merge window for the window's text and the file as another program left it.
    void compareWithDisk();
    // File → History…: the document's saved versions.
    void showHistory();

    // Moves the cursor to the start of a line, counted from 1 (clamped to the document).
    void goToLine(int line);
    // Asks for a new password twice (in a sheet); the next save writes the document under it.
    void changePassword();

    // Both return false when the document was not written (cancelled or failed, after telling
    // the user); the window, its text and its edited mark are then as they were.
    bool save();
    bool saveAs();

    // Seals the document and asks for its password again (ContentView::lock); the edited mark
    // stays, and comes back as it was when the window is unlocked. Work on the file that waits
    // for a worker (checking, reloading, reading a recovery copy) is given up at once; a window
    // in the middle of asking about unsaved changes, or of writing its file, locks as soon as
    // that is over.
    void lock();
    bool isLocked() const;
    // Work on the window's file runs on a worker: checking it before a save, reloading it,
    // reading a recovery copy of it.
    bool isWorkingOnFile() const { return fileWork_.isRunning() || saveWork_.isRunning(); }
    // Asking about or writing its file (a save, its check, the close question): a lock waits
    // until that is over, and so does Quit.
    bool isBusy() const { return busy_ > 0; }

    void clearEditedState() override;

signals:
    void newDocumentRequested();
    void openRequested();
    void quitRequested();
    void lockRequested();
    void openPathRequested(const QString& path);
    void filePathChanged(const QString& path);
    // The document of this file opened (its password was right) for the first time here: a
    // document for the recent list, which lists none that never opened.
    void documentOpened(const QString& path);
    // Local files were dropped on the window: documents to open, other files to encrypt.
    void filesDropped(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Marks a stretch during which the window must not lock (a save, a question); a lock asked
    // for meanwhile happens when the last one ends.
    class BusyScope {
    public:
        explicit BusyScope(DocumentWindow& window);
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        ~BusyScope();

    private:
        DocumentWindow& window_;
    };

    bool writeTo(const QString& path);
    bool needsPasswordFirst();
    // Nothing when the check was given up (a lock).
    std::optional<DocumentPrompts::PasswordOnDisk> passwordOnDisk();
    bool takePasswordOnDisk();
    // Runs `work` on a worker and waits for it, the window taking input meanwhile, while the
    // status bar says what is going on; false when it was given up (a lock).
    template <class Work, class Done> bool waitForFileWork(const char* doing, Work work, Done done);
    // Takes in the file on disk opened under `password` (or the one asked for).
    void reloadWith(const QString& password, CostlyKeys costly);
    void takeInReloaded(VeilnoteDocument document);
    // What a merge compares the window's text with, and what its result settles.
    struct MergeTarget {
        QString other; // the file opened: a conflict copy, or the document's own file
        QString copy;  // the conflict copy merged (none: the file as another program left it)
    };
    // Opens the other version (on a worker) under `password`, then the merge window.
    void openOtherVersion(const MergeTarget& target, const QString& password, CostlyKeys costly);
    void showMerge(const MergeTarget& target, QString otherText, std::optional<QString> ancestor,
                   os::FileStamp otherStamp);
    void takeMerged(const MergeTarget& target, const QString& merged, bool sameText,
                    os::FileStamp otherStamp);
    // Lists the conflict copies beside the document (on a worker) and offers them in the bar.
    void findConflictCopies();
    void offerConflictCopies(QList<ConflictCopy> copies);
    // Keeps the file a save is about to replace in the history of saved versions (on a worker);
    // false when a lock gave that up.
    bool keepReplacedVersion(const QString& path);
    // The copy merged into the text goes to the trash once the text is saved, if it is still
    // what was merged.
    void trashMergedCopy();
    // Whether the file at path_ still is the one this window read or wrote last.
    bool fileChangedOnDisk() const;
    void rememberFileOnDisk();
    // Its recovery copy, the watch on the file and the bar that tells of others' changes.
    void followFile();
    // The file at `path` as it is on disk now; nothing for no path.
    static os::FileStamp stampAt(const QString& path);
    // Watches the file (and its folder, since a save replaces the file) for other programs'
    // changes, and tells of them in the bar.
    void watchFile();
    void checkFileOnDisk();
    void reloadFromDisk();
    void presentFirstSheet();
    // Unlock…: the question a lock closed first, then the sheet.
    void unlockHeld();
    void sheetClosed();
    // The first sheet opened the document (or gave it its password): the rest of the opening.
    void takeInOpened();
    // After the password: the stronger format for a document of the original one, unless its
    // user said Not Now to it.
    void offerUpgrade();
    // Derives the stronger format's key for the document's password (on a worker); the document
    // takes it and is written in that format from its next save.
    void upgradeFormat();
    // After the password: unsaved changes of an earlier session to this document, if any.
    void offerRecovery();
    void offerNextCopy();
    // Reads a copy under `password` (on a worker) and offers it.
    void offerCopy(const QString& copy, const QString& password);
    // Asks whether to restore the text found in a copy; true when it was restored.
    bool offerFound(const QString& copy, QString found);
    void updateTitle();
    void updatePosition();
    void applySettings();
    void zoomBy(int steps);
    void chooseFont();
    void fillRecentMenu();
    void buildToolbar();
    void buildStatusBar();
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildTypeMenu();

    DocumentPrompts& prompts_;
    QString path_;
    QString untitledName_;
    DocumentModel* model_;
    ContentView* content_;
    QAction* encryptFile_ = nullptr;
    QAction* decryptFile_ = nullptr;
    QAction* unlock_ = nullptr;
    QAction* changePassword_ = nullptr;
    QAction* wordWrap_ = nullptr;
    QMenu* recent_ = nullptr;
    FindBar* findBar_;
    QLabel* position_;
    WorkTicket fileWork_; // reloading, reading recovery copies
    WorkTicket saveWork_; // what a save waits for: the check of the file on disk
    RecoveryCopy* recovery_;
    QStringList copiesToOffer_;
    bool restored_ = false;
    EditorSettings* settings_ = nullptr;
    int zoom_ = 0;                   // without settings
    bool saveAfterPassword_ = false; // a save waits for the sheet that asks for a password
    // The file as this window last read or wrote it; what a save compares with.
    os::FileStamp onDisk_;
    os::FileStamp keptMine_; // the file on disk when the user chose to keep the window's text
    QFileSystemWatcher watcher_;
    ChangedOnDiskBar* changedBar_;
    UpgradeBar* upgradeBar_;
    ConflictBar* conflictBar_;
    WorkTicket conflictWork_;       // listing the conflict copies
    bool conflictsChanged_ = false; // the folder changed while they were listed
    QList<ConflictCopy> conflictCopies_;
    QStringList laterCopies_; // Later: not offered again in this window
    WorkTicket mergeWork_;    // opening the other version of a merge
    // The container this window last took in from its file (opened or reloaded), or the first
    // it wrote of a document it made: the version both sides of a later conflict most likely
    // went on from. An older one rather than a newer on purpose: an ancestor too old costs a
    // question more, one too new would take the other side's lack of this side's changes for
    // changes of its own, and drop them.
    QByteArray mergeBase_;
    struct MergedCopy {
        QString path;
        os::FileStamp stamp; // as it was merged
    };
    std::optional<MergedCopy> mergedCopy_;
    QAction* history_ = nullptr;
    WorkTicket upgradeWork_;       // the stronger format's key, derived for Upgrade
    bool upgradeDeclined_ = false; // Not Now, for a window without settings
    bool firstSheetPending_ = true;
    std::optional<KeyCost> heldCost_; // the key's cost, while consent to it waits
    int busy_ = 0;
    bool lockPending_ = false;
    bool editedWhenLocked_ = false;
};

// How many characters of `line` come before `position` (a code unit index), as a person counts
// them: 🙂 is one, an e with a combining accent one. For the status bar's column.
int charactersBefore(const QString& line, int position);

} // namespace veilnote
