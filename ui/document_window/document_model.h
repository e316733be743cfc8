// The document of one window. The text lives in a QTextDocument that the editor edits directly,
// so a keystroke never copies the document; `plain` is read from it only when the whole value
// is asked for (saving, the password sheet, typing). A long text is stored in pieces: the first
// at once, so the first screen shows without waiting for the rest, which follows at its end, a
// few pieces per turn of the event loop. The text can be edited meanwhile (the undo history
// starts once all of it is in); whoever needs the whole of it (select all, find) calls
// finishLoading first.
#pragma once

#include "veilnote/document/binding.h"
#include "veilnote/document/veilnote_document.h"

#include <QObject>
#include <QTimer>

class QTextDocument;

namespace veilnote {

class DocumentModel : public QObject {
    Q_OBJECT

public:
    explicit DocumentModel(VeilnoteDocument document, QObject* parent = nullptr);

    QTextDocument* textDocument() const { return text_; }

    // The whole value, with `plain` taken from the text store.
    VeilnoteDocument document() const;
    QString plain() const;
    // The password alone, without a copy of the text; made for the moment it is needed (a
    // version 6 document keeps it in locked memory). Empty while none is known.
    QString password() const { return stored_.passwordText(); }
    bool hasPassword() const { return stored_.hasPassword(); }

    // Stores a whole value, as a binding write does; marks the document edited.
    void store(VeilnoteDocument document);
    Binding<VeilnoteDocument> binding();
    // Takes in a document read anew from its file: its text replaces the text as one edit,
    // which Undo takes back, and since the value is the file's, it is not edited.
    void takeIn(VeilnoteDocument document);
    // Puts `text` in place of the whole text as one edit (a merge's result, a restored version),
    // which Undo takes back; the document is edited.
    void replaceText(const QString& text);

    // The rest of a long text is still coming in.
    bool isLoading() const { return !pending_.isEmpty(); }
    // Takes in the rest at once (for a caller that needs all of it in the text store now).
    void finishLoading();

    // Unsaved changes: typed text or a stored value.
    bool isEdited() const;
    void clearEdited();
    // Sets the edited state as it was at some earlier moment (before a lock).
    void restoreEdited(bool edited);

    // Seals the text under the document's password (VeilnoteDocument::lock) and empties the
    // text store and its undo history; the edited state stays as it was, since the sealed
    // document still holds the unsaved edits. False when there is no password to seal with.
    // Throws DocumentSaveError when encryption fails; nothing changes then.
    bool lock(const SecretCodec& codec = {});

signals:
    void editedChanged(bool edited);
    void loadingChanged(bool loading);
    // How much of a long text has come in, in percent, while the rest is still coming.
    void loadingProgress(int percent);
    // A whole new text came in (an unlocked document, a placeholder), not an edit.
    void textReplaced();

private:
    void setStoredChange(bool changed);
    void setText(const QString& whole);
    void loadPieces();
    void loadPiece();
    void stopLoading();

    VeilnoteDocument stored_; // `plain` is not kept here
    QTextDocument* text_;
    bool storedChange_ = false;
    QString pending_;         // what is still to come of a long text
    qsizetype pendingAt_ = 0; // how much of it has come
    bool appending_ = false;
    QTimer loader_;
};

// The text of a QTextDocument exactly as typed: blocks joined by '\n', every other character
// (no-break spaces, line separators) kept as it is.
QString plainTextOf(const QTextDocument& document);

} // namespace veilnote
