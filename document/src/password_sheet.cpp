#include "veilnote/document/password_sheet.h"

#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_error.h"

namespace veilnote {

bool samePasswordText(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

PasswordSheetLogic::PasswordSheetLogic(Binding<VeilnoteDocument> document, Binding<bool> unlocked,
                                       bool isNew, Actions actions, SecretCodec codec)
    : document_(std::move(document)), unlocked_(std::move(unlocked)), isNew_(isNew),
      actions_(std::move(actions)), codec_(codec) {}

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
        value.setPassword(password);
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
    try {
        value.decrypt(password, codec_);
    } catch (const VeilnoteError& error) {
        document_.set(std::move(value));
        showUnlockFailure(error.errorCase(), error.what());
        actions_.markDocumentClean();
        return;
    } catch (const std::exception& error) {
        // Text that is not UTF-8, or memory exhausted: reported like any unknown failure.
        document_.set(std::move(value));
        showUnlockFailure(VeilnoteError::unknown, error.what());
        actions_.markDocumentClean();
        return;
    }
    document_.set(std::move(value));
    succeed();
    actions_.markDocumentClean();
}

void PasswordSheetLogic::showUnlockFailure(VeilnoteError::Case errorCase, const char* description) {
    switch (errorCase) {
    case VeilnoteError::wrongPassword:
        message = localized(keys::wrongPassword);
        focusedField = FocusedField::enter;
        break;
    case VeilnoteError::preV4:
        message = localized(keys::versionTooOld);
        break;
    case VeilnoteError::postV5:
        message = localized(keys::versionTooNew);
        break;
    default:
        message = localizedWithError(keys::wrongPasswordOrCorrupted, description);
        focusedField = FocusedField::enter;
        break;
    }
}

} // namespace veilnote
