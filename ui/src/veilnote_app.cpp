/*
 * Keeps track of the document windows and carries out what they request. openFile() brings forward
 * the window already showing a file, or reads the document and passes a new window to addWindow(),
 * which connects its signals back here. Lookup, closing and locking go through windows(), which
 * leaves out hidden and destroyed ones.
 */
#include "veilnote/ui/veilnote_app.h"

#include "veilnote/document/document_file.h"
#include "veilnote/document/strings.h"
#include "veilnote/ui/document_prompts.h"
#include "veilnote/ui/document_window.h"
#include "veilnote/ui/file_tool_commands.h"
#include "veilnote/ui/password_view_modal.h"
#include "veilnote/ui/secret_clipboard.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

namespace veilnote {
namespace {

// Two spellings of one file (relative, through a link) are the same document.
QString identityOf(const QString& path) {
    const QFileInfo info(path);
    // The canonical path resolves links but is empty for a file that does not exist, so the
    // absolute path stands in.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

VeilnoteApp::VeilnoteApp(DocumentPrompts& prompts, QObject* parent)
    : QObject(parent), prompts_(prompts) {}

int VeilnoteApp::start(const QStringList& paths) {
    if (paths.isEmpty()) {
        newDocument();
    }
    for (const QString& path : paths) {
        openFile(path);
    }
    // Counts windows, not paths: two spellings of one readable file plus one unreadable file give
    // 1 if nothing else was open.
    return static_cast<int>(windows().size());
}

QString VeilnoteApp::nextUntitledName() {
    ++untitledCount_;
    const QString name = localized(keys::untitled);
    // The first name has no number and the second ends in 2. The count is not lowered when a
    // window closes, so numbers are not reused.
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
    try {
        VeilnoteDocument document = readDocument(path);
        // Stored as an absolute path, so a relative argument keeps its meaning if the working
        // directory changes later.
        return addWindow(new DocumentWindow(std::move(document), QFileInfo(path).absoluteFilePath(),
                                            QString(), prompts_));
    } catch (const FileError& error) {
        prompts_.showError(nullptr, localized(keys::openFailed), QString::fromUtf8(error.what()));
        return nullptr;
    }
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
    connect(window, &DocumentWindow::quitRequested, this, [this] {
        if (closeAll()) {
            QCoreApplication::quit();
        }
    });
    connect(window, &DocumentWindow::lockRequested, this, &VeilnoteApp::lockAll);
    if (fileChooser_ != nullptr) {
        window->encryptFileAction()->setEnabled(true);
        window->decryptFileAction()->setEnabled(true);
        connect(window->encryptFileAction(), &QAction::triggered, this,
                [this] { encryptFile(*fileChooser_); });
        connect(window->decryptFileAction(), &QAction::triggered, this,
                [this] { decryptFile(*fileChooser_); });
    }
    // Runs before show(), so the window first appears already set up.
    if (setup_) {
        setup_(*window);
    }
    window->show();
    return window;
}

bool VeilnoteApp::closeAll() {
    // windows() returns a separate list, so closing does not disturb the loop. The first window
    // that refuses stops it, and those closed before stay closed.
    for (DocumentWindow* window : windows()) {
        if (!window->close()) {
            return false;
        }
    }
    return true;
}

void VeilnoteApp::lockAll() {
    for (DocumentWindow* window : windows()) {
        window->lock();
    }
    // Password windows are not kept in windows_, so they are looked up among the application's
    // top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* toolWindow = qobject_cast<PasswordViewModal*>(widget)) {
            toolWindow->clearFields();
        }
    }
    clearOwnClipboard();
}

QList<DocumentWindow*> VeilnoteApp::windows() const {
    QList<DocumentWindow*> open;
    for (const auto& window : windows_) {
        // An entry can be null or hidden; neither counts as open, so its file gets a new window
        // when opened again.
        if (window != nullptr && window->isVisible()) {
            open.append(window.data());
        }
    }
    return open;
}

DocumentWindow* VeilnoteApp::windowFor(const QString& path) const {
    const QString identity = identityOf(path);
    for (DocumentWindow* window : windows()) {
        // Untitled documents have no path to compare, so they never match.
        if (!window->filePath().isEmpty() && identityOf(window->filePath()) == identity) {
            return window;
        }
    }
    return nullptr;
}

} // namespace veilnote
