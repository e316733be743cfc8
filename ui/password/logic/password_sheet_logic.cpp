/*
 * Sets, changes or opens a document's password in three steps: begin checks the fields, the
 * returned work does the slow part on its own copies, and finish applies the result through the
 * bindings. The work reports failures in its PasswordAttempt, and finish turns them into a message
 * and focus. isNew_ picks the path in both begin and finish. On success the document is stored
 * before unlocked is set and the sheet dismissed.
 */
#include "password/logic/password_sheet_logic.h"

#include "veilnote/document/password_text.h"
#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_error.h"

#include <new>
#include <optional>
#include <string>

namespace veilnote {

// changing alone is enough to take the new-password path, as isNew_ is true when either flag is.
PasswordSheetLogic::PasswordSheetLogic(Binding<VeilnoteDocument> document, Binding<bool> unlocked,
                                       bool isNew, Actions actions, SecretCodec codec,
                                       bool changing)
    : document_(std::move(document)), unlocked_(std::move(unlocked)), isNew_(isNew || changing),
      changing_(changing), actions_(std::move(actions)), codec_(codec) {
    if (changing_) {
        format = document_.get().format();
    }
}

std::optional<std::function<PasswordAttempt()>> PasswordSheetLogic::begin() {
    if (isNew_) {
        return beginNew();
    }
    return beginUnlock();
}

void PasswordSheetLogic::finish(PasswordAttempt attempt) {
    if (isNew_) {
        finishNew(std::move(attempt));
    } else {
        finishUnlock(std::move(attempt));
    }
}

void PasswordSheetLogic::submit() {
    if (auto work = begin()) {
        finish((*work)());
    }
}

void PasswordSheetLogic::succeed() {
    // The presenter reads `unlocked` when the sheet goes away, so it is set first.
    unlocked_.set(true);
    actions_.dismiss();
}

std::optional<std::function<PasswordAttempt()>> PasswordSheetLogic::beginNew() {
    if (!samePasswordText(password, repeatedPassword)) {
        message = localized(keys::differentPasswords);
        focusedField = FocusedField::enter;
        return std::nullopt;
    }
    // A password the document will refuse (empty, or a document that holds bytes) needs no
    // key: finish says why.
    const VeilnoteDocument value = document_.get();
    // For example, a new document whose cipher already holds bytes makes this true: the work
    // returns an empty key with keyFailed false, and finishNew goes on to setPasswordAndKey, whose
    // error picks the message.
    const bool refused = password.isEmpty() || (!changing_ && !value.cipher.isEmpty()) ||
                         (changing_ && !value.hasPassword());
    return [refused, password = password, format = format, codec = codec_] {
        PasswordAttempt attempt;
        if (refused) {
            return attempt;
        }
        try {
            attempt.key = VeilnoteDocument::deriveKey(password, format, codec);
        } catch (const KeyDerivationError&) {
            attempt.keyFailed = true;
        }
        return attempt;
    };
}

void PasswordSheetLogic::finishNew(PasswordAttempt attempt) {
    if (attempt.keyFailed) {
        // No key could be made for it (memory short): the sheet stays, so the user can retry.
        message = localized(keys::outOfMemory);
        return;
    }
    // Read afresh, but password is the member and not the copy the key was derived from, so the
    // field must not change between begin and finish.
    VeilnoteDocument value = document_.get();
    try {
        if (changing_) {
            value.changePasswordAndKey(password, std::move(attempt.key));
        } else {
            value.setPasswordAndKey(password, std::move(attempt.key));
        }
    } catch (const VeilnoteError& error) {
        document_.set(std::move(value));
        if (error.errorCase() == VeilnoteError::emptyPassword) {
            message = localized(keys::emptyPassword);
            focusedField = FocusedField::enter;
        } else {
            message = localized(keys::unexpectedError);
        }
        return;
    }
    document_.set(std::move(value));
    succeed();
}

std::function<PasswordAttempt()> PasswordSheetLogic::beginUnlock() {
    // Good for one call: decrypt changes the captured copy, hence mutable, and success moves it
    // out into the attempt.
    return [value = document_.get(), password = password, codec = codec_]() mutable {
        PasswordAttempt attempt;
        try {
            value.decrypt(password, codec);
            attempt.opened = std::move(value);
        } catch (const VeilnoteError& error) {
            attempt.failure = error.errorCase();
            attempt.intactBytes = error.intactBytes();
        } catch (const std::bad_alloc&) {
            // Must stand before std::exception, its base class, which would otherwise turn a
            // memory shortage into unknown.
            attempt.failure = VeilnoteError::outOfMemory;
        } catch (const std::exception&) {
            attempt.failure = VeilnoteError::unknown;
        }
        return attempt;
    };
}

// On success the copy taken in begin replaces the current document, so an edit made to it in
// between would be lost.
void PasswordSheetLogic::finishUnlock(PasswordAttempt attempt) {
    // Stored back whatever happened; a failed decrypt left the value as it was.
    document_.set(attempt.opened ? std::move(*attempt.opened) : document_.get());
    if (attempt.failure) {
        const DecryptFailureMessage shown = decryptFailureMessage(*attempt.failure);
        message = wordRefusal(*attempt.failure, attempt.intactBytes);
        if (shown.focusToEnter) {
            focusedField = FocusedField::enter;
        }
    } else {
        succeed();
    }
    // Reached after a failure too, and after succeed has called dismiss, so dismiss must leave
    // this object alive.
    actions_.markDocumentClean();
}

} // namespace veilnote
