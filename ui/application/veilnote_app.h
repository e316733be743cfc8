// The application: its document windows, opening files once, and quitting.
#pragma once

#include "common/editor_settings.h"
#include "veilnote/document/key_cost.h"
#include "veilnote/document/veilnote_document.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace veilnote {

class ApplicationShortcuts;
class DocumentPrompts;
class DocumentWindow;
class FileChooser;

class VeilnoteApp : public QObject {
    Q_OBJECT

public:
    // Settings default to the application's own (QSettings with its names).
    explicit VeilnoteApp(DocumentPrompts& prompts, QObject* parent = nullptr);
    VeilnoteApp(DocumentPrompts& prompts, std::unique_ptr<EditorSettings> settings,
                QObject* parent = nullptr);
    ~VeilnoteApp() override;
    VeilnoteApp(const VeilnoteApp&) = delete;
    VeilnoteApp& operator=(const VeilnoteApp&) = delete;

    EditorSettings& settings() { return *settings_; }

    // Offers the never-saved documents an editor that ended left recovery copies of, then
    // opens the files given, or a new document when there are none (and nothing was restored).
    // Returns the number of document windows open afterwards.
    int start(const QStringList& paths);

    DocumentWindow* newDocument();
    // Brings the window of an open file forward, or opens it. Shows an error and returns null
    // when the file cannot be read.
    DocumentWindow* openFile(const QString& path);
    void askAndOpen();
    // Files dropped on a window: documents open in windows of their own (or come forward);
    // any other file is offered to the Tools window's Encrypt.
    void openDropped(const QStringList& paths, DocumentWindow* over);

    // Closes every window, asking for each edited one; false when the user kept one open.
    bool closeAll();

    // Quit, from wherever it was asked (a document window's menu, its key in any window): the
    // dialogs open are answered Cancel (the Tools window's job stopped), and once their own
    // loops have ended, every window closes, asking where there are unsaved edits. readyToQuit
    // follows when all closed.
    void quit();

    // The session is ending (logout): asks, as Quit does, about each edited window, saving or
    // discarding as the user says. False when the user wants to stay (or cannot be asked while
    // there are unsaved changes): the logout is then to be cancelled. Closes nothing.
    bool commitData(bool mayAsk);

    // Locks every document window (DocumentWindow::lock), empties the password fields of the
    // file tool's window, and clears the clipboard if it still holds text copied from here.
    void lockAll();

    // The program is about to end on a signal (a logout that did not wait, a kill): the
    // recovery copy of every edited window is written now and kept.
    void keepRecoveryCopies();

    QList<DocumentWindow*> windows() const;
    DocumentWindow* windowFor(const QString& path) const;

    // Enables the Tools menu of every window, choosing files with this chooser.
    void setFileChooser(FileChooser* chooser) { fileChooser_ = chooser; }

    // Answered Cancel: the questions and file dialogs open, and the Tools window (its job
    // stopped, its fields emptied). A save already writing finishes first.
    void closeDialogs();

    // Called for each new window, to connect what later subsystems add (typing).
    void setWindowSetup(std::function<void(DocumentWindow&)> setup) { setup_ = std::move(setup); }

signals:
    // Every window has closed for Quit: the application may end.
    void readyToQuit();

private:
    DocumentWindow* addWindow(DocumentWindow* window);
    void closeAllForQuit();
    // The first window where the last one closed (if that fits the screen); the next ones
    // below and to the right of the window in front.
    void place(DocumentWindow* window);
    void runFileTool(bool encrypt, DocumentWindow* over);
    QString nextUntitledName();
    int restoreAbandonedCopies();
    // A document file read, and whether its window waits for consent to its key's cost (the
    // question was closed by a lock before it was answered).
    struct ToOpen {
        VeilnoteDocument document;
        std::optional<KeyCost> awaitingConsent;
    };
    // The document file at `path`, read on a worker (the windows go on meanwhile), with the
    // user's consent where its key would cost far more than Veilnote's; nothing, after telling
    // the user why, when it cannot be opened or the user said no.
    std::optional<ToOpen> readToOpen(const QString& path, const QString& name);
    DocumentWindow* openWindow(ToOpen read, const QString& path, const QString& untitledName);

    DocumentPrompts& prompts_;
    std::unique_ptr<EditorSettings> settings_;
    QList<QPointer<DocumentWindow>> windows_;
    std::function<void(DocumentWindow&)> setup_;
    FileChooser* fileChooser_ = nullptr;
    int untitledCount_ = 0;
    QStringList opening_; // files being read to open
    ApplicationShortcuts* shortcuts_;
    bool quitting_ = false;
    int locks_ = 0; // locks so far: a question a lock closed is no answer
};

} // namespace veilnote
