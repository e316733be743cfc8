// The content of a document window: the text area drawn over the background picture, the
// password sheet shown once when the window opens, and the three typing actions.
#pragma once

#include "password/password_view_document.h"
#include "veilnote/document/editor_state.h"
#include "veilnote/typing/text_selection.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QAction;
class QMimeData;
class QPlainTextEdit;

namespace veilnote {

class DocumentModel;

class ContentView : public QWidget {
    Q_OBJECT

public:
    enum class TypeAction { toPreviousApp, toBrowserWithTab, toBrowserWithReturn };

    explicit ContentView(DocumentModel& model, QWidget* parent = nullptr);

    // Shows the password sheet over the window while one is needed: when the window first
    // appears, and again whenever a locked window is to be unlocked.
    void presentPasswordSheet();

    // Locks an Unlocked window: the document is sealed (DocumentModel::lock), the text area is
    // emptied and refuses input, and the sheet asks for the password again; unlocked, the window
    // comes back to where the user was (cursor, selection, view). A window showing a sheet has
    // its fields emptied (and a password being checked given up) instead; Change Password's
    // sheet makes way for the unlocking one. False when the window was not locked.
    // Throws DocumentSaveError when the document cannot be sealed; nothing changes then.
    bool lock();
    // The text area refuses input and says the document is locked (what lock shows, and a
    // window whose document waits for its user's consent before its key is derived).
    void showLocked();
    // The text was opened here and has been sealed again by a lock (its sheet may be up or not).
    bool isSealedAgain() const { return state_.relocked(); }

    // The document's name as the window shows it, for the sheet's title.
    void setDocumentName(const QString& name);

    // Asks an Unlocked window's user for a new password, twice; the document takes it and is
    // marked edited, so the next save writes it under the new password.
    void presentChangePassword();

    // Types the keys held while a sheet checked the password into the text area, as if they had
    // been typed there; those still arriving follow them (KeysTypedMeanwhile::handTo).
    void typeIn();

    // A new document whose first sheet was cancelled has no password, so nothing of it can be
    // saved: asks for one again (the first sheet, once more). False when that is not the case.
    bool offerNewPassword();

    const EditorStateLogic& state() const { return state_; }
    QPlainTextEdit* textArea() const { return textArea_; }
    PasswordViewDocument* passwordSheet() const { return sheet_; }

    // The local files a drag carries; empty when it carries anything else (text, a link).
    static QStringList filesOf(const QMimeData* data) { return droppedFiles(data); }

    // Takes back from the clipboard and the X11 selection what the text area put there.
    void takeBackCopies();

    // The actions of the window toolbar, in order.
    QList<QAction*> typeActions() const { return typeActions_; }

    // What the typing actions read when a button is pressed.
    TextSelection selection() const;
    QString plain() const;

    // Where the background picture is drawn: 80 % of the width, its own aspect ratio, centred.
    QRect pictureRect() const;

signals:
    void typeRequested(veilnote::ContentView::TypeAction action);
    // The window's first sheet opened the document read from its file, or gave a new one its
    // password: the value is stored and the text is in. The keys typed while the password was
    // checked wait for typeIn, once the window has taken the document in.
    void documentOpened();
    // A locked window's sheet accepted the password; the text is back. The keys typed meanwhile
    // follow, after this.
    void unlockedAgain();
    // Any of the window's sheets has gone.
    void sheetClosed();
    // Ctrl+wheel over the text.
    void zoomRequested(int steps);
    // Local files were dropped on the text.
    void filesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the user was in the text: the cursor, the selection and the view.
    struct Place {
        int anchor = 0;
        int position = 0;
        int horizontal = 0;
        int vertical = 0;
    };

    PasswordViewDocument* makeSheet(Binding<bool> unlocked, bool isNew,
                                    PasswordViewDocument::Purpose purpose);
    Place place() const;
    void returnTo(const Place& place);
    static bool needsWholeText(const QEvent& event);
    static QStringList droppedFiles(const QMimeData* data);
    QAction* makeTypeAction(const char* icon, const char* tooltip, TypeAction action);

    DocumentModel& model_;
    EditorStateLogic state_;
    QPlainTextEdit* textArea_;
    QImage picture_;
    PasswordViewDocument* sheet_ = nullptr;
    bool changingPassword_ = false; // the sheet is Change Password's
    Place lockedAt_;
    QString documentName_;
    QList<QAction*> typeActions_;
    KeysTypedMeanwhile* typed_ = nullptr; // keys on their way to the text
};

} // namespace veilnote
