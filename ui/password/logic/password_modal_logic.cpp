/*
 * Checks the file tool's fields, turns them into a FileJob and turns the job's outcome into what
 * the window shows. The caller runs submit, then runFileJob, then complete. The job holds its own
 * copies of the paths and password, so running it reads nothing from the logic object. On each
 * path complete either calls onDone_ or sets the message, with the focus when the failure asks for
 * it.
 */
#include "password/logic/password_modal_logic.h"

#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/password_text.h"
#include "veilnote/document/strings.h"
#include "veilnote/file_tool/outcome_words.h"

namespace veilnote {

PasswordModalLogic::PasswordModalLogic(bool actionEncrypt, QString path,
                                       std::function<void()> onDone)
    : actionEncrypt_(actionEncrypt), path_(std::move(path)), onDone_(std::move(onDone)) {}

std::optional<QString> PasswordModalLogic::outputPath() const {
    return actionEncrypt_ ? std::optional(encryptedPathFor(path_)) : decryptedPathFor(path_);
}

std::optional<FileJob> PasswordModalLogic::submit() {
    if (actionEncrypt_) {
        // Checked before emptiness, so an empty first field beside a filled second one is reported
        // as a mismatch.
        if (!samePasswordText(password, repeatedPassword)) {
            message = localized(keys::differentPasswords);
            focusedField = FocusedField::enter;
            return std::nullopt;
        }
        if (password.isEmpty()) {
            message = localized(keys::emptyPassword);
            focusedField = FocusedField::enter;
            return std::nullopt;
        }
        return FileJob{true, path_, encryptedPathFor(path_), password};
    }
    // An empty password is no reason to refuse here: it is tried like any other.
    const std::optional<QString> output = decryptedPathFor(path_);
    if (!output) {
        message = localized(keys::noFileExtension);
        return std::nullopt;
    }
    return FileJob{false, path_, *output, password};
}

void PasswordModalLogic::complete(const FileToolOutcome& outcome) {
    // A cancelled job closes the window just as a written one does, with no message.
    if (outcome.kind == FileToolOutcome::written || outcome.kind == FileToolOutcome::cancelled) {
        onDone_();
    } else if (const auto refusal = errorCaseForOutcome(outcome.kind)) {
        showDecryptFailure(*refusal, outcome.intactBytes);
    } else {
        message = wordFileToolOutcome(outcome, path_, outputPath().value_or(QString()));
    }
}

void PasswordModalLogic::showDecryptFailure(VeilnoteError::Case errorCase,
                                            std::uint64_t intactBytes) {
    const DecryptFailureMessage shown = decryptFailureMessage(errorCase);
    message = wordRefusal(errorCase, intactBytes);
    // Otherwise focusedField keeps what was noted before the submit, so the focus stays where the
    // user had it.
    if (shown.focusToEnter) {
        focusedField = FocusedField::enter;
    }
}

// existing reaches both directions, format only encryption and costly only decryption.
FileToolOutcome runFileJob(const FileJob& job, FileToolProgress* progress) {
    return job.encrypt ? encryptFileTo(job.input, job.output, job.password, progress, job.existing,
                                       job.format)
                       : decryptFileTo(job.input, job.output, job.password, progress, job.existing,
                                       job.costly);
}

} // namespace veilnote
