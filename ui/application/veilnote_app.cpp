#include "application/veilnote_app.h"

#include "application/application_shortcuts.h"
#include "common/background_work.h"
#include "common/secret_clipboard.h"
#include "common/window_texts.h"
#include "document_window/document_prompts.h"
#include "document_window/document_window.h"
#include "document_window/recovery_copy.h"
#include "password/password_view_document.h"
#include "password/password_view_modal.h"
#include "tools_window/file_tool_commands.h"
#include "veilnote/document/content_types.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/error_words.h"
#include "veilnote/document/key_cost.h"
#include "veilnote/document/opened_file.h"
#include "veilnote/document/recovery_store.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace veilnote {
namespace {

// Two spellings of one file (relative, through a link) are the same document.
QString identityOf(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

VeilnoteApp::VeilnoteApp(DocumentPrompts& prompts, QObject* parent)
    : VeilnoteApp(prompts, std::make_unique<EditorSettings>(), parent) {}

VeilnoteApp::VeilnoteApp(DocumentPrompts& prompts, std::unique_ptr<EditorSettings> settings,
                         QObject* parent)
    : QObject(parent), prompts_(prompts), settings_(std::move(settings)),
      shortcuts_(new ApplicationShortcuts(this)) {
    watchClipboardTransfers();
    setFileDialogSettings(settings_.get());
    connect(shortcuts_, &ApplicationShortcuts::lockPressed, this, &VeilnoteApp::lockAll);
    connect(shortcuts_, &ApplicationShortcuts::quitPressed, this, &VeilnoteApp::quit);
}

VeilnoteApp::~VeilnoteApp() {
    setFileDialogSettings(nullptr);
}

int VeilnoteApp::start(const QStringList& paths) {
    const int restored = restoreAbandonedCopies();
    if (paths.isEmpty() && restored == 0) {
        newDocument();
    }
    for (const QString& path : paths) {
        openFile(path);
    }
    return static_cast<int>(windows().size());
}

int VeilnoteApp::restoreAbandonedCopies() {
    const RecoveryStore store;
    int restored = 0;
    for (const QString& copy : store.abandonedUntitledCopies()) {
        const QString name = nextUntitledName();
        switch (prompts_.askRestore(nullptr, name, RecoveryStore::writtenAt(copy))) {
        case DocumentPrompts::RecoveryAnswer::restore:
            break;
        case DocumentPrompts::RecoveryAnswer::discard:
            store.remove(copy);
            --untitledCount_;
            continue;
        case DocumentPrompts::RecoveryAnswer::later:
            --untitledCount_; // kept, to be offered at the next start
            continue;
        }
        // Opens locked: the sheet asks for the password the document had.
        if (std::optional<ToOpen> read = readToOpen(copy, name)) {
            DocumentWindow* window = openWindow(std::move(*read), QString(), name);
            window->restoreFrom(copy);
            ++restored;
        }
    }
    return restored;
}

void VeilnoteApp::keepRecoveryCopies() {
    for (DocumentWindow* window : windows()) {
        window->recoveryCopy().writeNow();
        window->recoveryCopy().keepWhenClosed();
    }
}

QString VeilnoteApp::nextUntitledName() {
    ++untitledCount_;
    const QString name = localized(keys::untitled);
    return untitledCount_ == 1 ? name : name + QLatin1Char(' ') + QString::number(untitledCount_);
}

DocumentWindow* VeilnoteApp::newDocument() {
    return addWindow(
        new DocumentWindow(VeilnoteDocument{}, QString(), nextUntitledName(), prompts_));
}

DocumentWindow* VeilnoteApp::openFile(const QString& path) {
    if (DocumentWindow* open = windowFor(path)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    // Asked for again while it is being read (a second double-click): it is on its way.
    const QString identity = identityOf(path);
    if (opening_.contains(identity)) {
        return nullptr;
    }
    opening_.append(identity);
    std::optional<ToOpen> read = readToOpen(path, QFileInfo(path).fileName());
    opening_.removeOne(identity);
    if (!read) {
        return nullptr;
    }
    return openWindow(std::move(*read), QFileInfo(path).absoluteFilePath(), QString());
}

DocumentWindow* VeilnoteApp::openWindow(ToOpen read, const QString& path,
                                        const QString& untitledName) {
    auto* window = new DocumentWindow(std::move(read.document), path, untitledName, prompts_);
    if (read.awaitingConsent) {
        window->holdUntilConsent(*read.awaitingConsent);
    }
    return addWindow(window);
}

std::optional<VeilnoteApp::ToOpen> VeilnoteApp::readToOpen(const QString& path,
                                                           const QString& name) {
    // Read on a worker, since another program can make the read wait; the windows go on.
    std::optional<OpenedFile> read;
    WorkTicket reading = startWork(
        this,
        [path] {
            return openDocumentFile(path, largestEditorFile, std::nullopt, CostlyKeys::allowed);
        },
        [&read](OpenedFile file) { read = std::move(file); });
    if (!reading.wait()) {
        return std::nullopt;
    }
    if (read->kind != OpenedFile::read) {
        // A recent file that cannot be read leaves the list.
        settings_->removeRecentFile(path);
        prompts_.showError(nullptr, localized(keys::openFailed),
                           read->error ? wordFileError(*read->error) : wordRefusal(read->refusal));
        return std::nullopt;
    }
    // Another user's file may ask minutes and gigabytes for its key: only if the user says so.
    // A lock that closed the question is no answer: the window opens locked, and asks again
    // when its user unlocks it (the editor stays, with the document locked behind it).
    ToOpen toOpen{std::move(read->document), std::nullopt};
    if (const auto cost = costNeedingConsent(toOpen.document.cipher)) {
        const int locksBefore = locks_;
        if (!prompts_.allowCostlyKey(nullptr, name, *cost)) {
            if (locks_ == locksBefore) {
                return std::nullopt;
            }
            toOpen.awaitingConsent = cost;
        }
    }
    return toOpen;
}

void VeilnoteApp::askAndOpen() {
    QWidget* parent = QApplication::activeWindow();
    for (const QString& path : prompts_.askOpenPaths(parent)) {
        openFile(path);
    }
}

DocumentWindow* VeilnoteApp::addWindow(DocumentWindow* window) {
    windows_.append(window);
    connect(window, &DocumentWindow::newDocumentRequested, this, &VeilnoteApp::newDocument);
    connect(window, &DocumentWindow::openRequested, this, &VeilnoteApp::askAndOpen);
    connect(window, &DocumentWindow::quitRequested, this, &VeilnoteApp::quit);
    connect(window, &DocumentWindow::lockRequested, this, &VeilnoteApp::lockAll);
    connect(window, &DocumentWindow::openPathRequested, this, &VeilnoteApp::openFile);
    // After the drop: the file manager that dragged waits until it is over.
    connect(
        window, &DocumentWindow::filesDropped, this,
        [this, over = QPointer<DocumentWindow>(window)](const QStringList& paths) {
            openDropped(paths, over);
        },
        Qt::QueuedConnection);
    connect(window, &DocumentWindow::filePathChanged, settings_.get(),
            &EditorSettings::addRecentFile);
    connect(window, &DocumentWindow::documentOpened, settings_.get(),
            &EditorSettings::addRecentFile);
    if (fileChooser_ != nullptr) {
        window->encryptFileAction()->setEnabled(true);
        window->decryptFileAction()->setEnabled(true);
        QPointer<DocumentWindow> over(window);
        connect(window->encryptFileAction(), &QAction::triggered, this,
                [this, over] { runFileTool(true, over); });
        connect(window->decryptFileAction(), &QAction::triggered, this,
                [this, over] { runFileTool(false, over); });
    }
    window->useSettings(settings_.get());
    if (setup_) {
        setup_(*window);
    }
    place(window);
    window->show();
    return window;
}

void VeilnoteApp::openDropped(const QStringList& paths, DocumentWindow* over) {
    const QString documents = documentContentType().glob;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            continue;
        }
        if (QDir::match(documents, info.fileName())) {
            openFile(path);
        } else if (fileChooser_ != nullptr) {
            // Any other file: the Tools window's Encrypt, with the file chosen.
            const std::optional<QString> written = showPasswordWindow(true, path, &prompts_, over);
            if (written && over != nullptr) {
                over->statusBar()->showMessage(
                    localized(keys::writtenTo).arg(QFileInfo(*written).absoluteFilePath()));
            }
        }
    }
}

void VeilnoteApp::runFileTool(bool encrypt, DocumentWindow* over) {
    const std::optional<QString> written = encrypt ? encryptFile(*fileChooser_, &prompts_, over)
                                                   : decryptFile(*fileChooser_, &prompts_, over);
    if (written && over != nullptr) {
        over->statusBar()->showMessage(
            localized(keys::writtenTo).arg(QFileInfo(*written).absoluteFilePath()));
    }
}

void VeilnoteApp::place(DocumentWindow* window) {
    QList<DocumentWindow*> others = windows();
    others.removeAll(window);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect free = screen->availableGeometry();
    if (others.isEmpty()) {
        // The first window: where the last one was closed, if that still fits this screen.
        const QByteArray geometry = settings_->windowGeometry();
        if (!geometry.isEmpty() && window->restoreGeometry(geometry) &&
            !free.contains(window->frameGeometry())) {
            window->resize(window->size().boundedTo(free.size() * 0.9));
            window->move(free.topLeft());
        }
        return;
    }
    // The next ones step down and right from the one in front, and start again at the top
    // left when they would leave the screen.
    QWidget* front = QApplication::activeWindow();
    const DocumentWindow* from = others.back();
    for (const DocumentWindow* candidate : others) {
        if (candidate == front) {
            from = candidate;
        }
    }
    constexpr int step = 32;
    QPoint position = from->pos() + QPoint(step, step);
    if (!free.contains(QRect(position, window->frameGeometry().size()))) {
        position = free.topLeft();
    }
    window->move(position);
}

bool VeilnoteApp::commitData(bool mayAsk) {
    for (DocumentWindow* window : windows()) {
        if (!window->isWindowModified()) {
            continue;
        }
        if (!mayAsk) {
            return false;
        }
        window->raise();
        switch (prompts_.askSaveChanges(window, window->displayName())) {
        case DocumentPrompts::CloseAnswer::save:
            if (!window->save()) {
                return false;
            }
            break;
        case DocumentPrompts::CloseAnswer::discard:
            // The session ends and the edits go with it: nothing is left to ask at the end.
            window->clearEditedState();
            break;
        case DocumentPrompts::CloseAnswer::cancel:
            return false;
        }
    }
    return true;
}

bool VeilnoteApp::closeAll() {
    for (DocumentWindow* window : windows()) {
        if (!window->close()) {
            return false;
        }
    }
    return true;
}

void VeilnoteApp::closeDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible() ||
            qobject_cast<PasswordViewDocument*>(dialog) != nullptr) {
            continue;
        }
        if (auto* toolWindow = qobject_cast<PasswordViewModal*>(dialog)) {
            toolWindow->clearFields();
            toolWindow->cancel(); // closes once its job has stopped
        } else {
            dialog->reject();
        }
    }
}

void VeilnoteApp::lockAll() {
    // A question or a file dialog open over a window would hold its lock back, and its text in
    // view, until someone answers: each is answered Cancel, its window locks as the dialog's
    // loop ends; the Tools window closes, its fields wiped. A save already writing finishes
    // first (the window is busy until then).
    ++locks_;
    closeDialogs();
    for (DocumentWindow* window : windows()) {
        window->lock();
    }
    clearOwnClipboard();
}

void VeilnoteApp::quit() {
    if (quitting_) {
        return;
    }
    quitting_ = true;
    closeDialogs();
    closeAllForQuit();
}

// A window asking or writing (a save, its check of the file, the close question) finishes
// first, and a dialog's loop closed above ends first: closing a window from inside either
// would ask twice, or close it under its own feet. Soon after, the windows close.
void VeilnoteApp::closeAllForQuit() {
    // A password sheet goes with its window; any other dialog up has a loop still to end.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool busy =
        (modal != nullptr && qobject_cast<const PasswordViewDocument*>(modal) == nullptr) ||
        std::any_of(windows_.begin(), windows_.end(),
                    [](const auto& window) { return window != nullptr && window->isBusy(); });
    if (busy) {
        constexpr int quitRetryMs = 20;
        QTimer::singleShot(quitRetryMs, this, &VeilnoteApp::closeAllForQuit);
        return;
    }
    quitting_ = false;
    if (closeAll()) {
        emit readyToQuit();
    }
}

QList<DocumentWindow*> VeilnoteApp::windows() const {
    QList<DocumentWindow*> open;
    for (const auto& window : windows_) {
        if (window != nullptr && window->isVisible()) {
            open.append(window.data());
        }
    }
    return open;
}

DocumentWindow* VeilnoteApp::windowFor(const QString& path) const {
    const QString identity = identityOf(path);
    for (DocumentWindow* window : windows()) {
        if (!window->filePath().isEmpty() && identityOf(window->filePath()) == identity) {
            return window;
        }
    }
    return nullptr;
}

} // namespace veilnote
