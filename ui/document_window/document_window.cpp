#include "document_window/document_window.h"

#include "common/editor_settings.h"
#include "common/secret_clipboard.h"
#include "common/window_texts.h"
#include "document_window/bars/changed_on_disk_bar.h"
#include "document_window/bars/conflict_bar.h"
#include "document_window/bars/upgrade_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_prompts.h"
#include "document_window/find_bar.h"
#include "document_window/recovery_copy.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/veilnote_error.h"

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

namespace veilnote {

namespace {
constexpr QSize preferredSize(720, 540);
// A window takes at most this share of the screen's free area, whatever the scale factor.
constexpr double largestScreenShare = 0.9;
} // namespace

DocumentWindow::DocumentWindow(VeilnoteDocument document, QString path, QString untitledName,
                               DocumentPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), path_(std::move(path)),
      untitledName_(std::move(untitledName)), model_(new DocumentModel(std::move(document), this)),
      content_(new ContentView(*model_, this)), findBar_(new FindBar(*content_->textArea(), this)),
      position_(new QLabel(this)), recovery_(new RecoveryCopy(*model_, RecoveryStore(), this)),
      changedBar_(new ChangedOnDiskBar(this)), upgradeBar_(new UpgradeBar(this)),
      conflictBar_(new ConflictBar(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(conflictBar_);
    column->addWidget(changedBar_);
    column->addWidget(upgradeBar_);
    column->addWidget(content_, 1);
    column->addWidget(findBar_);
    setCentralWidget(central);

    // Fits the screen it opens on, at any scale factor.
    QSize size = preferredSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * largestScreenShare);
    }
    resize(size);

    buildToolbar();
    buildStatusBar();
    buildMenus();
    connect(content_, &ContentView::zoomRequested, this, &DocumentWindow::zoomBy);
    // Files dropped anywhere on the window (the text, the toolbar, the status bar).
    setAcceptDrops(true);
    connect(content_, &ContentView::filesDropped, this, &DocumentWindow::filesDropped);
    connect(model_, &DocumentModel::editedChanged, this, &QWidget::setWindowModified);
    connect(content_, &ContentView::documentOpened, this, &DocumentWindow::takeInOpened);
    connect(content_, &ContentView::unlockedAgain, this, [this] {
        model_->restoreEdited(editedWhenLocked_);
        unlock_->setEnabled(false);
        changePassword_->setEnabled(true);
        history_->setEnabled(!path_.isEmpty());
        conflictBar_->setMergeEnabled(true);
        changedBar_->setReloadEnabled(true);
        // What a lock cut short is offered again: copies of unsaved changes still unanswered
        // (a question the lock closed keeps its copy), and the stronger format.
        offerRecovery();
        offerUpgrade();
    });
    connect(content_, &ContentView::sheetClosed, this, &DocumentWindow::sheetClosed);
    followFile();
    updateTitle();
    updatePosition();
}

// The typing buttons, in the middle of the bar.
void DocumentWindow::buildToolbar() {
    auto* toolbar = addToolBar(QString());
    toolbar->setObjectName(QStringLiteral("typing"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto spacer = [toolbar] {
        auto* widget = new QWidget(toolbar);
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return widget;
    };
    toolbar->addWidget(spacer());
    toolbar->addActions(content_->typeActions());
    toolbar->addWidget(spacer());
}

// Line and column, and what the window's parts report: the find bar, a long text coming in,
// the recovery copy.
void DocumentWindow::buildStatusBar() {
    statusBar()->addPermanentWidget(position_);
    connect(content_->textArea(), &QPlainTextEdit::cursorPositionChanged, this,
            &DocumentWindow::updatePosition);
    connect(findBar_, &FindBar::report, this,
            [this](const QString& message) { statusBar()->showMessage(message, 5000); });
    connect(model_, &DocumentModel::loadingProgress, this, [this](int percent) {
        statusBar()->showMessage(localized(keys::loadingProgress).arg(percent));
    });
    connect(model_, &DocumentModel::loadingChanged, this, [this](bool loading) {
        if (!loading) {
            statusBar()->clearMessage();
        }
    });
    connect(recovery_, &RecoveryCopy::failed, this, [this](const QString& reason) {
        statusBar()->showMessage(localized(keys::recoveryFailed).arg(reason));
    });
}

// What the menus offer follows the sheet: Change Password once unlocked, Set Password… for a
// new document whose first sheet was cancelled, Unlock… while locked.
void DocumentWindow::sheetClosed() {
    const EditorStateLogic& state = content_->state();
    changePassword_->setEnabled(state.unlocked());
    const bool textThere = state.unlocked() && !content_->isSealedAgain();
    changedBar_->setReloadEnabled(textThere);
    conflictBar_->setMergeEnabled(textThere);
    history_->setEnabled(textThere && !path_.isEmpty());
    if (state.canOfferNewPassword()) {
        unlock_->setText(localized(keys::setPasswordMenu));
        unlock_->setEnabled(true);
    } else if (!content_->isSealedAgain()) {
        unlock_->setText(localized(keys::unlock));
        unlock_->setEnabled(false);
    }
    // A save that waited for a password goes on only once there is one (takeInOpened).
    if (!state.unlocked()) {
        saveAfterPassword_ = false;
    }
}

// The first sheet opened the document read from the file, or gave a new one its password; the
// value is stored and the text is in. What follows is one step, in this order, on a later turn:
// the edited mark cleared (what came from the file is no edit; the sheet's own marker for this
// window runs before this one, as every earlier call does), the keys typed while the password
// was checked (the user's edits, so after the clearing), the offer of unsaved changes an earlier
// session kept, and the save that waited for a password.
void DocumentWindow::takeInOpened() {
    if (!path_.isEmpty()) {
        emit documentOpened(path_);
    }
    auto rest = [this] {
        content_->typeIn();
        if (restored_) {
            model_->restoreEdited(true);
        } else {
            offerRecovery();
        }
        offerUpgrade();
        if (std::exchange(saveAfterPassword_, false) && model_->hasPassword()) {
            save();
        }
    };
    if (content_->state().isNew()) {
        // A new document's password is an edit: nothing to clear.
        QMetaObject::invokeMethod(this, std::move(rest), Qt::QueuedConnection);
    } else {
        markDocumentClean(this, std::move(rest));
    }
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
    // Whatever a worker is doing with the file is not wanted any more; a save waiting for its
    // check gives up, and the window locks as that save ends.
    if (isWorkingOnFile()) {
        fileWork_.abandon();
        saveWork_.abandon();
        statusBar()->clearMessage();
    }
    // A key being derived for Upgrade is dropped when it comes; the bar is offered again once
    // the window is unlocked. So is the other version of a merge being opened.
    upgradeWork_.abandon();
    mergeWork_.abandon();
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
    history_->setEnabled(false);
    conflictBar_->setMergeEnabled(false);
    changedBar_->setReloadEnabled(false);
    upgradeBar_->hide();
    findBar_->forget();
}

bool DocumentWindow::isLocked() const {
    return content_->isSealedAgain();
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
    if (heldCost_) {
        content_->showLocked();
        unlock_->setEnabled(true);
        return;
    }
    if (!content_->isSealedAgain()) {
        content_->presentPasswordSheet();
    }
}

void DocumentWindow::holdUntilConsent(const KeyCost& cost) {
    heldCost_ = cost;
}

void DocumentWindow::unlockHeld() {
    const BusyScope busy(*this);
    if (!prompts_.allowCostlyKey(this, displayName(), *heldCost_)) {
        return; // still held: asked again at the next Unlock…
    }
    heldCost_.reset();
    unlock_->setEnabled(false);
    content_->presentPasswordSheet();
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

void DocumentWindow::clearEditedState() {
    if (restored_) {
        // A restored document's text is the edits its copy kept, not what is on disk: opening
        // it clears nothing. Not opened after all, its copy stays for the next start.
        if (content_->state().unlocked()) {
            return;
        }
        recovery_->keepWhenClosed();
    }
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
