// What the document password sheet does when the user submits it, apart from drawing: the
// dialog feeds it the field contents and shows the message and focus it decides on.
#pragma once

#include "veilnote/document/binding.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/veilnote_document.h"
#include "veilnote/document/veilnote_error.h"

#include <QString>

#include <functional>
#include <optional>

namespace veilnote {

enum class FocusedField { enter, confirm };

// Equality of passwords as texts: canonically equivalent spellings (a precomposed and a
// decomposed accent) are the same password.
bool samePasswordText(const QString& a, const QString& b);

class PasswordSheetLogic {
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

    QString password;
    QString repeatedPassword;
    // The format a new password is given in: at first the document's own when changing it,
    // the original one for a new document.
    DocumentFormat format;
    QString message;
    std::optional<FocusedField> focusedField;

    void submit();

private:
    void submitNew();
    void submitUnlock();
    void succeed();

    Binding<VeilnoteDocument> document_;
    Binding<bool> unlocked_;
    bool isNew_;
    bool changing_;
    Actions actions_;
    SecretCodec codec_;
};

} // namespace veilnote
