/*
 * Turns the result of a file tool run into a localized sentence, choosing by kind and filling in
 * paths, fault details or key costs; written and cancelled give an empty string.
 */
#include "veilnote/file_tool/outcome_words.h"

#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/error_words.h"
#include "veilnote/document/strings.h"

#include <QLocale>

namespace veilnote {

QString wordFileToolOutcome(const FileToolOutcome& outcome, const QString& input,
                            const QString& output) {
    switch (outcome.kind) {
    case Outcome::written:
    case Outcome::cancelled:
        return {};
    case Outcome::wrongPassword:
    case Outcome::versionTooOld:
    case Outcome::versionTooNew:
    case Outcome::damaged:
    case Outcome::dataDamaged:
    case Outcome::notText:
    case Outcome::outOfMemory:
        // The mapping's result is dereferenced unchecked, so errorCaseForOutcome must have an
        // error case for each kind listed above, and for one added to them.
        return wordRefusal(*errorCaseForOutcome(outcome.kind), outcome.intactBytes);
    case Outcome::encryptionFailed:
        return localized(keys::encryptionFailed);
    case Outcome::inputUnreadable:
        return wordFileFault(FileError::Access::reading, outcome.fault, input, outcome.detail);
    case Outcome::inputChanged:
        return localized(keys::fileChangedWhileRead).arg(input);
    case Outcome::outputUnwritable:
        return wordFileFault(FileError::Access::writing, outcome.fault, output, outcome.detail);
    case Outcome::outputExists:
        return localized(keys::fileExistsAlready).arg(output);
    case Outcome::outputIsInput:
        return localized(keys::outputIsInput);
    case Outcome::costlyKey:
        // Dividing KiB by 1048576 gives GiB, worded in the default locale with three significant
        // digits: 1572864 KiB comes out as 1.5.
        return localized(keys::costlyKey)
            .arg(
                QLocale().toString(static_cast<double>(outcome.cost.memoryKiB) / 1048576.0, 'g', 3))
            .arg(outcome.cost.seconds);
    }
    // Reached only by a kind without a case above; leaving out a default lets compilers warn of
    // one.
    return localized(keys::unexpectedError);
}

} // namespace veilnote
