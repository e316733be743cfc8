#include "veilnote/ui/document_window.h"

#include "veilnote/document/document_file.h"
#include "veilnote/document/strings.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_model.h"
#include "veilnote/ui/document_prompts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace veilnote {

namespace {
constexpr int sheetFallbackDelay = 400; // ms
} // namespace

DocumentWindow::DocumentWindow(VeilnoteDocument document, QString path, QString untitledName,
                               DocumentPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), path_(std::move(path)),
      untitledName_(std::move(untitledName)), model_(new DocumentModel(std::move(document), this)),
      content_(new ContentView(*model_, this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(content_);
    resize(720, 540);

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

    buildMenus();
    connect(model_, &DocumentModel::editedChanged, this, &QWidget::setWindowModified);
    connect(content_, &ContentView::unlockedAgain, this, [this] {
        model_->restoreEdited(editedWhenLocked_);
        unlock_->setEnabled(false);
    });
    updateTitle();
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
}

bool DocumentWindow::isLocked() const {
    return content_->isLocked();
}

void DocumentWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(localized(keys::fileMenu));
    file->addAction(localized(keys::newDocument), QKeySequence::New, this,
                    &DocumentWindow::newDocumentRequested);
    file->addAction(localized(keys::openDocument), QKeySequence::Open, this,
                    &DocumentWindow::openRequested);
    file->addSeparator();
    file->addAction(localized(keys::saveDocument), QKeySequence::Save, this, [this] { save(); });
    file->addAction(localized(keys::saveDocumentAs), QKeySequence::SaveAs, this,
                    [this] { saveAs(); });
    file->addSeparator();
    file->addAction(localized(keys::lock), QKeySequence(Qt::CTRL | Qt::Key_L), this,
                    &DocumentWindow::lockRequested);
    unlock_ =
        file->addAction(localized(keys::unlock), content_, &ContentView::presentPasswordSheet);
    unlock_->setEnabled(false);
    file->addSeparator();
    file->addAction(localized(keys::closeWindow), QKeySequence::Close, this, &QWidget::close);
    file->addAction(localized(keys::quit), QKeySequence::Quit, this,
                    &DocumentWindow::quitRequested);

    QPlainTextEdit* text = content_->textArea();
    QMenu* edit = menuBar()->addMenu(localized(keys::editMenu));
    QAction* undo =
        edit->addAction(localized(keys::undo), QKeySequence::Undo, text, &QPlainTextEdit::undo);
    QAction* redo =
        edit->addAction(localized(keys::redo), QKeySequence::Redo, text, &QPlainTextEdit::redo);
    edit->addSeparator();
    QAction* cut =
        edit->addAction(localized(keys::cut), QKeySequence::Cut, text, &QPlainTextEdit::cut);
    QAction* copy =
        edit->addAction(localized(keys::copy), QKeySequence::Copy, text, &QPlainTextEdit::copy);
    edit->addAction(localized(keys::paste), QKeySequence::Paste, text, &QPlainTextEdit::paste);
    edit->addSeparator();
    edit->addAction(localized(keys::selectAll), QKeySequence::SelectAll, text,
                    &QPlainTextEdit::selectAll);
    undo->setEnabled(false);
    redo->setEnabled(false);
    cut->setEnabled(false);
    copy->setEnabled(false);
    connect(text, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(text, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    connect(text, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(text, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);

    QMenu* tools = menuBar()->addMenu(localized(keys::tools));
    encryptFile_ = tools->addAction(localized(keys::encryptFile));
    decryptFile_ = tools->addAction(localized(keys::decryptFile));
    // Enabled by whoever provides the file tool.
    encryptFile_->setEnabled(false);
    decryptFile_->setEnabled(false);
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
    if (!shown_) {
        shown_ = true;
        // The sheet is placed over the window, so it waits until the window manager has placed
        // the window and activated it; without a window manager, a short time stands in.
        QTimer::singleShot(sheetFallbackDelay, this, &DocumentWindow::presentFirstSheet);
    }
}

bool DocumentWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && shown_) {
        QMetaObject::invokeMethod(this, &DocumentWindow::presentFirstSheet, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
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
    return path_.isEmpty() ? saveAs() : writeTo(path_);
}

bool DocumentWindow::saveAs() {
    const BusyScope busy(*this);
    const QString suggestion = path_.isEmpty() ? untitledName_ + QStringLiteral(".vnote") : path_;
    const std::optional<QString> path = prompts_.askSavePath(this, suggestion);
    if (!path || !writeTo(*path)) {
        return false;
    }
    if (*path != path_) {
        path_ = *path;
        updateTitle();
        emit filePathChanged(path_);
    }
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
    return true;
}

void DocumentWindow::clearEditedState() {
    model_->clearEdited();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!isWindowModified()) {
        event->accept();
        return;
    }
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
}

} // namespace veilnote
