// The menus of a document window: File, Edit, View, Type and Tools.
#include "common/application_keys.h"
#include "common/editor_settings.h"
#include "common/window_texts.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_prompts.h"
#include "document_window/document_window.h"
#include "document_window/find_bar.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace veilnote {
namespace {

// The desktop's bindings for a standard action, or the usual one where the desktop has none:
// the generic Qt theme has none for Save As or Quit, and every action shows its shortcut.
void setStandardShortcuts(QAction* action, QKeySequence::StandardKey key,
                          const QKeySequence& usual) {
    // A desktop can bind several keys to one action. The whole list is kept, so each of them
    // works, and the usual key is added only when the list is empty.
    QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty()) {
        bindings = {usual};
    }
    action->setShortcuts(bindings);
}

// The receiver is also the context of the connection, so the action stops calling the slot once
// that object is gone. The slot may be a member function or a lambda. The action is returned for
// callers that go on to enable and disable it, as Undo and Copy do.
template <class Receiver, class Slot>
QAction* addStandardAction(QMenu* menu, const char* key, QKeySequence::StandardKey standard,
                           const QKeySequence& usual, Receiver* receiver, Slot slot) {
    QAction* action = menu->addAction(localized(key), receiver, slot);
    setStandardShortcuts(action, standard, usual);
    return action;
}

} // namespace

// The order of the calls is the order of the menus in the bar. The text area, the find bar and the
// model must exist before this runs, because the Edit and Type menus connect to them or take their
// actions.
void DocumentWindow::buildMenus() {
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildTypeMenu();

    QMenu* tools = menuBar()->addMenu(localized(keys::tools));
    // Neither action gets a receiver here, so triggering one does nothing until something connects
    // to it.
    encryptFile_ = tools->addAction(localized(keys::encryptFile));
    decryptFile_ = tools->addAction(localized(keys::decryptFile));
    // Enabled by whoever provides the file tool.
    encryptFile_->setEnabled(false);
    decryptFile_->setEnabled(false);
}

void DocumentWindow::buildFileMenu() {
    QMenu* file = menuBar()->addMenu(localized(keys::fileMenu));
    addStandardAction(file, keys::newDocument, QKeySequence::New, Qt::CTRL | Qt::Key_N, this,
                      &DocumentWindow::newDocumentRequested);
    addStandardAction(file, keys::openDocument, QKeySequence::Open, Qt::CTRL | Qt::Key_O, this,
                      &DocumentWindow::openRequested);
    recent_ = file->addMenu(localized(keys::openRecent));
    // Filled each time it opens, so the menu shows the recent files as the settings hold them at
    // that moment.
    connect(recent_, &QMenu::aboutToShow, this, &DocumentWindow::fillRecentMenu);
    file->addSeparator();
    // The lambda drops the result of save(): nothing follows a save from the menu, whether it was
    // written or given up.
    addStandardAction(file, keys::saveDocument, QKeySequence::Save, Qt::CTRL | Qt::Key_S, this,
                      [this] { save(); });
    addStandardAction(file, keys::saveDocumentAs, QKeySequence::SaveAs,
                      Qt::CTRL | Qt::SHIFT | Qt::Key_S, this, [this] { saveAs(); });
    changePassword_ =
        file->addAction(localized(keys::changePassword), this, &DocumentWindow::changePassword);
    changePassword_->setEnabled(false);
    // The versions earlier saves replaced, for a document that has a file.
    history_ = file->addAction(localized(keys::historyMenu), this, &DocumentWindow::showHistory);
    history_->setEnabled(false);
    file->addSeparator();
    // Lock and Quit: the application's keys, which act from any of its windows.
    QAction* lock = file->addAction(localized(keys::lock), this, &DocumentWindow::lockRequested);
    lock->setShortcuts(lockShortcuts());
    // Unlock… for a locked window; Set Password… for a new one that was given none.
    unlock_ = file->addAction(localized(keys::unlock), this, [this] {
        // The order matters: while heldCost_ is set, unlockHeld() goes first. Otherwise a new
        // password is offered, and only when offerNewPassword() returns false does the ordinary
        // password sheet come up.
        if (heldCost_) {
            unlockHeld();
        } else if (!content_->offerNewPassword()) {
            content_->presentPasswordSheet();
        }
    });
    unlock_->setEnabled(false);
    file->addSeparator();
    addStandardAction(file, keys::closeWindow, QKeySequence::Close, Qt::CTRL | Qt::Key_W, this,
                      &QWidget::close);
    QAction* quit = file->addAction(localized(keys::quit), this, &DocumentWindow::quitRequested);
    quit->setShortcuts(quitShortcuts());
}

// Starts from an empty menu on every opening, or the entries of the last one would be listed
// twice. Without settings there are no files, and the two actions at the end are shown disabled.
void DocumentWindow::fillRecentMenu() {
    recent_->clear();
    const QStringList files = settings_ != nullptr ? settings_->recentFiles() : QStringList{};
    int number = 0;
    for (const QString& path : files) {
        ++number;
        // The first nine entries get their number as the access key: the first file, notes.vnote,
        // becomes "&1 notes.vnote". From the tenth on only the name is shown, since "&10" would
        // claim the key 1 again. The name is put in last, so a "%1" within it is not taken for a
        // place to fill.
        const QString label =
            number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(QFileInfo(path).fileName())
                        : QFileInfo(path).fileName();
        // The path is captured by value: the list it comes from is gone by the time an entry is
        // chosen.
        QAction* entry =
            recent_->addAction(label, this, [this, path] { emit openPathRequested(path); });
        entry->setToolTip(path);
        // The label has only the file name, so files of the same name in different folders look
        // alike there; the status tip tells them apart.
        entry->setStatusTip(path);
    }
    if (number > 0) {
        recent_->addSeparator();
    }
    QAction* keep = recent_->addAction(localized(keys::keepRecent));
    keep->setCheckable(true);
    // Set before toggled is connected, so that merely opening the menu does not write the setting
    // back.
    keep->setChecked(settings_ == nullptr || settings_->keepsRecentFiles());
    keep->setEnabled(settings_ != nullptr);
    connect(keep, &QAction::toggled, this, [this](bool on) {
        if (settings_ != nullptr) {
            settings_->setKeepsRecentFiles(on);
        }
    });
    QAction* clear = recent_->addAction(localized(keys::clearRecent), this, [this] {
        if (settings_ != nullptr) {
            settings_->clearRecentFiles();
        }
    });
    // After the loop the number is the count of files listed, so there is something to clear only
    // when it is above zero.
    clear->setEnabled(number > 0);
}

void DocumentWindow::buildEditMenu() {
    QPlainTextEdit* text = content_->textArea();
    QMenu* edit = menuBar()->addMenu(localized(keys::editMenu));
    // Whatever the menu does (paste, select all, go to a line) acts on the whole text.
    connect(edit, &QMenu::aboutToShow, model_, &DocumentModel::finishLoading);
    // A search can start from the find bar without the menu being opened, and text not loaded yet
    // would be missed.
    connect(findBar_, &FindBar::aboutToSearch, model_, &DocumentModel::finishLoading);
    QAction* undo = addStandardAction(edit, keys::undo, QKeySequence::Undo, Qt::CTRL | Qt::Key_Z,
                                      text, &QPlainTextEdit::undo);
    QAction* redo =
        addStandardAction(edit, keys::redo, QKeySequence::Redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
                          text, &QPlainTextEdit::redo);
    edit->addSeparator();
    QAction* cut = addStandardAction(edit, keys::cut, QKeySequence::Cut, Qt::CTRL | Qt::Key_X, text,
                                     &QPlainTextEdit::cut);
    QAction* copy = addStandardAction(edit, keys::copy, QKeySequence::Copy, Qt::CTRL | Qt::Key_C,
                                      text, &QPlainTextEdit::copy);
    addStandardAction(edit, keys::paste, QKeySequence::Paste, Qt::CTRL | Qt::Key_V, text,
                      &QPlainTextEdit::paste);
    edit->addSeparator();
    addStandardAction(edit, keys::selectAll, QKeySequence::SelectAll, Qt::CTRL | Qt::Key_A, text,
                      &QPlainTextEdit::selectAll);
    // The signals connected below tell only of changes, so the actions have to start in the state
    // of a text with nothing to undo and nothing selected.
    undo->setEnabled(false);
    redo->setEnabled(false);
    cut->setEnabled(false);
    copy->setEnabled(false);
    connect(text, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(text, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    connect(text, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(text, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);

    edit->addSeparator();
    addStandardAction(edit, keys::findMenu, QKeySequence::Find, Qt::CTRL | Qt::Key_F, findBar_,
                      &FindBar::showFind);
    // F3 only: the desktop's other binding for these, Ctrl+G, is Go to Line here.
    QAction* next = edit->addAction(localized(keys::findNext), findBar_, &FindBar::findNext);
    next->setShortcut(Qt::Key_F3);
    QAction* previous =
        edit->addAction(localized(keys::findPrevious), findBar_, &FindBar::findPrevious);
    previous->setShortcut(Qt::SHIFT | Qt::Key_F3);
    addStandardAction(edit, keys::replaceMenu, QKeySequence::Replace, Qt::CTRL | Qt::Key_H,
                      findBar_, &FindBar::showReplace);
    QAction* goTo = edit->addAction(localized(keys::goToLine), this, [this] {
        // Ctrl+G gets here without the menu being shown, so loading is finished here as well;
        // otherwise the block count below would cover only the part loaded so far.
        model_->finishLoading();
        const QTextCursor cursor = content_->textArea()->textCursor();
        if (const auto line = prompts_.askLineNumber(this, cursor.blockNumber() + 1,
                                                     content_->textArea()->blockCount())) {
            goToLine(*line);
        }
    });
    goTo->setShortcut(Qt::CTRL | Qt::Key_G);
}

void DocumentWindow::buildViewMenu() {
    QMenu* view = menuBar()->addMenu(localized(keys::viewMenu));
    wordWrap_ = view->addAction(localized(keys::wordWrap));
    wordWrap_->setCheckable(true);
    wordWrap_->setChecked(true);
    // With settings, a toggle only writes the setting and leaves the text area alone; the
    // comparison keeps a toggle that merely mirrors the setting from writing it again. Without
    // settings, the wrap mode is set directly, for this window alone.
    connect(wordWrap_, &QAction::toggled, this, [this](bool wrap) {
        if (settings_ != nullptr) {
            if (settings_->wordWrap() != wrap) {
                settings_->setWordWrap(wrap);
            }
            return;
        }
        content_->textArea()->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth
                                                   : QPlainTextEdit::NoWrap);
    });
    view->addSeparator();
    QAction* zoomIn = view->addAction(localized(keys::zoomIn), this, [this] { zoomBy(1); });
    // Ctrl+= is added to whatever the desktop binds, because on many keyboards plus is Shift and
    // the equals key. It also leaves the action a shortcut where the desktop has none.
    zoomIn->setShortcuts(QKeySequence::keyBindings(QKeySequence::ZoomIn) +
                         QList<QKeySequence>{Qt::CTRL | Qt::Key_Equal});
    addStandardAction(view, keys::zoomOut, QKeySequence::ZoomOut, Qt::CTRL | Qt::Key_Minus, this,
                      [this] { zoomBy(-1); });
    // A step of 0 stands for going back to the normal size, where 1 and -1 change it.
    QAction* reset = view->addAction(localized(keys::resetZoom), this, [this] { zoomBy(0); });
    reset->setShortcut(Qt::CTRL | Qt::Key_0);
    view->addSeparator();
    view->addAction(localized(keys::chooseFont), this, &DocumentWindow::chooseFont);
}

void DocumentWindow::buildTypeMenu() {
    QMenu* type = menuBar()->addMenu(localized(keys::typeMenu));
    const QList<QAction*> actions = content_->typeActions();
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    // Stops at the shorter of the two lists: there are three digits, so a fourth action would get
    // no menu entry, and fewer actions leave digits unused. The first action gets Ctrl+Shift+1.
    for (qsizetype i = 0; i < actions.size() && i < 3; ++i) {
        // The same actions as the toolbar: the menu gives them words and shortcuts.
        actions[i]->setText(actions[i]->toolTip());
        actions[i]->setShortcut(Qt::CTRL | Qt::SHIFT | digits[i]);
        type->addAction(actions[i]);
    }
}

} // namespace veilnote
