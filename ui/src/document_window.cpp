#include "veilnote/ui/document_window.h"

#include "changed_on_disk_bar.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_error.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_model.h"
#include "veilnote/ui/document_prompts.h"
#include "veilnote/ui/editor_settings.h"
#include "veilnote/ui/find_bar.h"
#include "veilnote/ui/recovery_copy.h"
#include "veilnote/ui/secret_clipboard.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <sys/stat.h>

namespace veilnote {

namespace {
constexpr QSize preferredSize(720, 540);
// A window takes at most this share of the screen's free area, whatever the scale factor.
constexpr double largestScreenShare = 0.9;
} // namespace

DocumentWindow::FileOnDisk DocumentWindow::FileOnDisk::of(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return {static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino),
            static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

DocumentWindow::DocumentWindow(VeilnoteDocument document, QString path, QString untitledName,
                               DocumentPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), path_(std::move(path)),
      untitledName_(std::move(untitledName)), model_(new DocumentModel(std::move(document), this)),
      content_(new ContentView(*model_, this)), findBar_(new FindBar(*content_->textArea(), this)),
      position_(new QLabel(this)), recovery_(new RecoveryCopy(*model_, RecoveryStore(), this)),
      changedBar_(new ChangedOnDiskBar(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    recovery_->setDocumentPath(path_);
    connect(recovery_, &RecoveryCopy::failed, this, [this](const QString& reason) {
        statusBar()->showMessage(localized(keys::recoveryFailed).arg(reason));
    });
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(changedBar_);
    column->addWidget(content_, 1);
    column->addWidget(findBar_);
    setCentralWidget(central);

    // Fits the screen it opens on, at any scale factor.
    QSize size = preferredSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * largestScreenShare);
    }
    resize(size);

    auto* toolbar = addToolBar(QString());
    toolbar->setObjectName(QStringLiteral("typing"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The buttons sit in the middle of the bar.
    auto spacer = [toolbar] {
        auto* widget = new QWidget(toolbar);
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return widget;
    };
    toolbar->addWidget(spacer());
    toolbar->addActions(content_->typeActions());
    toolbar->addWidget(spacer());

    statusBar()->addPermanentWidget(position_);
    connect(content_->textArea(), &QPlainTextEdit::cursorPositionChanged, this,
            &DocumentWindow::updatePosition);
    connect(findBar_, &FindBar::report, this,
            [this](const QString& message) { statusBar()->showMessage(message, 5000); });
    connect(content_, &ContentView::zoomRequested, this, &DocumentWindow::zoomBy);
    // Files dropped anywhere on the window (the text, the toolbar, the status bar).
    setAcceptDrops(true);
    connect(content_, &ContentView::filesDropped, this, &DocumentWindow::filesDropped);
    connect(model_, &DocumentModel::loadingProgress, this, [this](int percent) {
        statusBar()->showMessage(localized(keys::loadingProgress).arg(percent));
    });
    connect(model_, &DocumentModel::loadingChanged, this, [this](bool loading) {
        if (!loading) {
            statusBar()->clearMessage();
        }
    });

    buildMenus();
    connect(model_, &DocumentModel::editedChanged, this, &QWidget::setWindowModified);
    connect(content_, &ContentView::unlockedAgain, this, [this] {
        model_->restoreEdited(editedWhenLocked_);
        unlock_->setEnabled(false);
        changePassword_->setEnabled(true);
    });
    connect(content_, &ContentView::sheetClosed, this, [this] {
        changePassword_->setEnabled(content_->state().unlocked());
        changedBar_->setReloadEnabled(content_->state().unlocked() && !content_->isLocked());
        if (content_->state().unlocked() && !recoveryOffered_) {
            recoveryOffered_ = true;
            // After the sheet's own marking of the opened document as clean, which it queues
            // once this turn is over: two turns on, so as to come after it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (restored_) {
                                model_->restoreEdited(true);
                            } else {
                                offerRecovery();
                            }
                        },
                        Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        }
        const bool noPassword = content_->state().canOfferNewPassword();
        if (noPassword) {
            unlock_->setText(localized(keys::setPasswordMenu));
            unlock_->setEnabled(true);
        } else if (!content_->isLocked()) {
            unlock_->setText(localized(keys::unlock));
            unlock_->setEnabled(false);
        }
        // A save that asked for the password first goes on once there is one.
        if (saveAfterPassword_ && !model_->document().password.isEmpty()) {
            QMetaObject::invokeMethod(this, &DocumentWindow::save, Qt::QueuedConnection);
        }
        saveAfterPassword_ = false;
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DocumentWindow::checkFileOnDisk);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &DocumentWindow::checkFileOnDisk);
    connect(changedBar_, &ChangedOnDiskBar::reloadChosen, this, &DocumentWindow::reloadFromDisk);
    connect(changedBar_, &ChangedOnDiskBar::keepMineChosen, this,
            [this] { keptMine_ = FileOnDisk::of(path_); });
    rememberFileOnDisk();
    updateTitle();
    updatePosition();
}

DocumentWindow::BusyScope::BusyScope(DocumentWindow& window) : window_(window) {
    ++window_.busy_;
}

DocumentWindow::BusyScope::~BusyScope() {
    if (--window_.busy_ == 0 && window_.lockPending_) {
        window_.lockPending_ = false;
        // After the current event: the operation that ended may still be unwinding.
        QMetaObject::invokeMethod(&window_, &DocumentWindow::lock, Qt::QueuedConnection);
    }
}

void DocumentWindow::lock() {
    if (busy_ > 0) {
        lockPending_ = true;
        return;
    }
    const bool edited = model_->isEdited();
    try {
        if (!content_->lock()) {
            return;
        }
    } catch (const DocumentSaveError&) {
        // Nothing was sealed, so nothing is lost: the window stays open and says why.
        statusBar()->showMessage(localized(keys::lockFailed));
        return;
    }
    editedWhenLocked_ = edited;
    unlock_->setEnabled(true);
    changePassword_->setEnabled(false);
    findBar_->forget();
}

bool DocumentWindow::isLocked() const {
    return content_->isLocked();
}

void DocumentWindow::changePassword() {
    content_->presentChangePassword();
}

void DocumentWindow::useSettings(EditorSettings* settings) {
    settings_ = settings;
    connect(settings_, &EditorSettings::viewChanged, this, &DocumentWindow::applySettings);
    applySettings();
}

void DocumentWindow::applySettings() {
    QPlainTextEdit* text = content_->textArea();
    const bool wrap = settings_ == nullptr || settings_->wordWrap();
    text->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    wordWrap_->setChecked(wrap);
    if (settings_ != nullptr) {
        text->setFont(settings_->zoomedFont());
    }
}

void DocumentWindow::zoomBy(int steps) {
    if (settings_ != nullptr) {
        settings_->setZoom(steps == 0 ? 0 : settings_->zoom() + steps);
        return;
    }
    QPlainTextEdit* text = content_->textArea();
    if (steps == 0) {
        text->zoomOut(zoom_);
        zoom_ = 0;
    } else {
        text->zoomIn(steps);
        zoom_ += steps;
    }
}

void DocumentWindow::chooseFont() {
    bool ok = false;
    const QFont current = settings_ != nullptr ? settings_->font() : content_->textArea()->font();
    const QFont chosen = QFontDialog::getFont(&ok, current, this);
    if (!ok) {
        return;
    }
    if (settings_ != nullptr) {
        settings_->setFont(chosen);
    } else {
        content_->textArea()->setFont(chosen);
    }
}

void DocumentWindow::goToLine(int line) {
    QPlainTextEdit* text = content_->textArea();
    const QTextBlock block = text->document()->findBlockByNumber(
        std::clamp(line, 1, text->document()->blockCount()) - 1);
    QTextCursor cursor(block);
    text->setTextCursor(cursor);
    text->centerCursor();
    text->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::updatePosition() {
    const QTextCursor cursor = content_->textArea()->textCursor();
    position_->setText(
        localized(keys::lineAndColumn)
            .arg(cursor.blockNumber() + 1)
            .arg(charactersBefore(cursor.block().text(), cursor.positionInBlock()) + 1));
}

// Characters as a person counts them (🙂, é written as e and an accent: one each), not the
// text's code units. A line so long that counting would slow the cursor down counts code points.
int charactersBefore(const QString& line, int position) {
    constexpr int longestCounted = 100000;
    if (position > longestCounted) {
        int count = 0;
        for (int i = 0; i < position; ++i) {
            count += line[i].isLowSurrogate() ? 0 : 1;
        }
        return count;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    for (qsizetype at = 0; at >= 0 && at < position; at = graphemes.toNextBoundary()) {
        ++count;
    }
    return count;
}

QString DocumentWindow::displayName() const {
    return path_.isEmpty() ? untitledName_ : QFileInfo(path_).fileName();
}

void DocumentWindow::updateTitle() {
    setWindowFilePath(path_);
    setWindowTitle(displayName() + QStringLiteral("[*]"));
    content_->setDocumentName(displayName());
}

void DocumentWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstSheetPending_ && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
    }
}

// The sheet is placed over the window, so it waits until the window is on the screen: the
// first exposure comes once the window manager (or the compositor) has placed and mapped it,
// and straight after the show without one.
bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (firstSheetPending_ && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        firstSheetPending_ = false;
        windowHandle()->removeEventFilter(this);
        // Not from inside the exposure: the sheet's own showing must not nest in it.
        QMetaObject::invokeMethod(this, &DocumentWindow::presentFirstSheet, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only the first sheet waits for the window to be placed. A locked window's sheet is shown
// when it locks, and once cancelled stays away until File → Unlock… asks for it.
void DocumentWindow::presentFirstSheet() {
    if (!content_->isLocked()) {
        content_->presentPasswordSheet();
    }
}

bool DocumentWindow::save() {
    const BusyScope busy(*this);
    if (needsPasswordFirst()) {
        return false;
    }
    if (path_.isEmpty()) {
        return saveAs();
    }
    const bool keptMine = keptMine_.size != -1 && FileOnDisk::of(path_) == keptMine_ &&
                          passwordOnDisk() == DocumentPrompts::PasswordOnDisk::same;
    if (fileChangedOnDisk() && !keptMine) {
        // Another program (a synced folder, an editor elsewhere, veilnote-cli passwd) wrote the
        // file meanwhile, maybe under another password.
        switch (prompts_.askChangedOnDisk(this, displayName(), passwordOnDisk())) {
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

void DocumentWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!ContentView::filesOf(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void DocumentWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = ContentView::filesOf(event->mimeData());
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        emit filesDropped(paths);
    }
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
    return !path_.isEmpty() && onDisk_.size >= 0 && !(FileOnDisk::of(path_) == onDisk_);
}

void DocumentWindow::rememberFileOnDisk() {
    onDisk_ = FileOnDisk::of(path_);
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
    const FileOnDisk now = FileOnDisk::of(path_);
    if (now == onDisk_ || (keptMine_.size != -1 && now == keptMine_)) {
        return; // as this window wrote or read it, or as the user chose to leave it
    }
    changedBar_->present(displayName(), now.size < 0);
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

void DocumentWindow::clearEditedState() {
    model_->clearEdited();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (settings_ != nullptr) {
        settings_->setWindowGeometry(saveGeometry());
    }
    if (isWindowModified()) {
        const BusyScope busy(*this);
        switch (prompts_.askSaveChanges(this, displayName())) {
        case DocumentPrompts::CloseAnswer::save:
            event->setAccepted(save());
            break;
        case DocumentPrompts::CloseAnswer::discard:
            event->accept();
            break;
        case DocumentPrompts::CloseAnswer::cancel:
            event->ignore();
            break;
        }
    } else {
        event->accept();
    }
    if (event->isAccepted()) {
        // Nothing of the document outlives its window: not its words in the find fields, not
        // what it put on the clipboard.
        findBar_->forget();
        content_->takeBackCopies();
        scrubClipboardTransfers();
    }
}

} // namespace veilnote
