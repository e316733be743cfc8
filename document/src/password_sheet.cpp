#include "veilnote/document/password_sheet.h"

#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_error.h"

#include <optional>
#include <string>

namespace veilnote {

// Form D makes two spellings of one character equal: an accented e typed as U+00E9 matches a plain
// e followed by U+0301.
bool samePasswordText(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

PasswordSheetLogic::PasswordSheetLogic(Binding<VeilnoteDocument> document, Binding<bool> unlocked,
                                       bool isNew, Actions actions, SecretCodec codec,
                                       bool changing)
    : document_(std::move(document)), unlocked_(std::move(unlocked)), isNew_(isNew || changing),
      changing_(changing), actions_(std::move(actions)), codec_(codec) {
    // Changing takes the same path as a new password, since isNew_ is true for it too. It starts
    // from the document's present format, so the key cost is kept unless format is altered.
    if (changing_) {
        format = document_.get().format();
    }
}

void PasswordSheetLogic::submit() {
    if (isNew_) {
        submitNew();
    } else {
        submitUnlock();
    }
}

void PasswordSheetLogic::succeed() {
    // The presenter reads `unlocked` when the sheet goes away, so it is set first.
    unlocked_.set(true);
    actions_.dismiss();
}

void PasswordSheetLogic::submitNew() {
    if (!samePasswordText(password, repeatedPassword)) {
        message = localized(keys::differentPasswords);
        focusedField = FocusedField::enter;
        return;
    }
    VeilnoteDocument value = document_.get();
    try {
        if (changing_) {
            value.changePassword(password, format, codec_);
        } else {
            value.setPassword(password, format, codec_);
        }
    } catch (const DocumentSaveError& error) {
        // No key could be made for it (memory short): the sheet stays, so the user can retry.
        message = localizedWithError(keys::unexpectedError, error.what());
        return;
    } catch (const VeilnoteError& error) {
        document_.set(std::move(value));
        if (error.errorCase() == VeilnoteError::emptyPassword) {
            message = localized(keys::emptyPassword);
            focusedField = FocusedField::enter;
        } else {
            message = localizedWithError(keys::unexpectedError, error.what());
        }
        return;
    }
    document_.set(std::move(value));
    succeed();
}

void PasswordSheetLogic::submitUnlock() {
    VeilnoteDocument value = document_.get();
    std::optional<VeilnoteError::Case> failure;
    std::string description;
    try {
        value.decrypt(password, codec_);
    } catch (const VeilnoteError& error) {
        failure = error.errorCase();
        description = error.what();
    } catch (const std::exception& error) {
        // Text that is not UTF-8, or memory exhausted: reported like any unknown failure.
        failure = VeilnoteError::unknown;
        description = error.what();
    }
    // Stored back whatever happened; a failed decrypt left the value as it was.
    document_.set(std::move(value));
    if (failure) {
        const DecryptFailureMessage shown = decryptFailureMessage(*failure);
        message = shown.catchAll ? localizedWithError(shown.key, description.c_str())
                                 : localized(shown.key);
        if (shown.focusToEnter) {
            focusedField = FocusedField::enter;
        }
    } else {
        succeed();
    }
    actions_.markDocumentClean();
}

} // namespace veilnote
