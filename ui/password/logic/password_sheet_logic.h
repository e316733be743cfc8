// What the document password sheet does when the user submits it, apart from drawing: the
// dialog feeds it the field contents and shows the message and focus it decides on. A submit
// has a slow middle (deriving a key, decrypting the text) that a window runs away from its
// event loop: begin checks the fields and hands out that middle as work of its own, finish
// takes its result back.
#pragma once

#include "password/logic/password_entry.h"
#include "veilnote/document/binding.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/veilnote_document.h"
#include "veilnote/document/veilnote_error.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace veilnote {

// What the slow middle of a submit gives back.
struct PasswordAttempt {
    // Unlocking: the document opened (when nothing failed).
    std::optional<VeilnoteDocument> opened;
    std::optional<VeilnoteError::Case> failure;
    std::uint64_t intactBytes = 0; // dataDamaged: how much of the text verified
    // A new password: the key it needs (version 6); keyFailed when none could be made.
    DocumentKey key;
    bool keyFailed = false;
};

class PasswordSheetLogic : public PasswordEntry {
public:
    struct Actions {
        std::function<void()> dismiss;           // close the sheet
        std::function<void()> markDocumentClean; // clear the window's edited mark later
    };

    // isNew: give a new document its password (asked twice); otherwise unlock the document.
    // changing (with isNew): give an unlocked document a new password instead.
    PasswordSheetLogic(Binding<VeilnoteDocument> document, Binding<bool> unlocked, bool isNew,
                       Actions actions, SecretCodec codec = {}, bool changing = false);

    bool isNew() const { return isNew_; }
    bool isChanging() const { return changing_; }

    // The format a new password is given in: at first the document's own when changing it,
    // the original one for a new document.
    DocumentFormat format;

    // Checks the fields. Nothing when that already decided the submit (the message says why);
    // otherwise the slow part, which works on copies (of the password, of the document) and so
    // may run on any thread, and whose result goes to finish.
    std::optional<std::function<PasswordAttempt()>> begin();
    void finish(PasswordAttempt attempt);
    // All of it at once, on the calling thread.
    void submit();

private:
    std::optional<std::function<PasswordAttempt()>> beginNew();
    std::function<PasswordAttempt()> beginUnlock();
    void finishNew(PasswordAttempt attempt);
    void finishUnlock(PasswordAttempt attempt);
    void succeed();

    Binding<VeilnoteDocument> document_;
    Binding<bool> unlocked_;
    bool isNew_;
    bool changing_;
    Actions actions_;
    SecretCodec codec_;
};

} // namespace veilnote
