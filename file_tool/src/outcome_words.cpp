/*
 * Picks the localized sentence a user reads about a file job from the kind of its outcome. Input
 * and output errors go on to a function of their own, which chooses by error kind and puts in the
 * path. The system's detail is added only to the general unreadable and unwritable sentences,
 * since the others already name the cause.
 */
#include "veilnote/file_tool/outcome_words.h"

#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/strings.h"

#include <QLocale>

#include <cerrno>

namespace veilnote {
namespace {

// Added after the path is filled in, so a percent sign in the detail is never taken for a
// placeholder. An empty detail adds no brackets.
QString withDetail(QString text, const QString& detail) {
    if (!detail.isEmpty()) {
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    return text;
}

QString wordOutputError(const os::OutputError& error, const QString& path, const QString& detail) {
    switch (error.kind) {
    case os::OutputError::foreignLink:
        return localized(keys::foreignLink).arg(path);
    case os::OutputError::danglingLink:
        return localized(keys::danglingLink).arg(path);
    case os::OutputError::swapped:
        return localized(keys::outputSwapped).arg(path);
    case os::OutputError::exists:
        return localized(keys::fileExistsAlready).arg(path);
    case os::OutputError::none:
    case os::OutputError::system:
        break;
    }
    return withDetail(localized(keys::fileUnwritable).arg(path), detail);
}

} // namespace

QString wordInputError(const os::InputError& error, const QString& path, const QString& detail) {
    switch (error.kind) {
    case os::InputError::notRegular:
        return localized(keys::fileNotRegular).arg(path);
    case os::InputError::foreignLink:
        return localized(keys::foreignLink).arg(path);
    case os::InputError::system:
        // ENOENT, EACCES and EPERM have sentences of their own; another code, such as EIO, leaves
        // the switch for the general one with its detail.
        if (error.code == ENOENT) {
            return localized(keys::fileMissing).arg(path);
        }
        if (error.code == EACCES || error.code == EPERM) {
            return localized(keys::fileNotPermitted).arg(path);
        }
        break;
    case os::InputError::none:
        break;
    }
    return withDetail(localized(keys::fileUnreadable).arg(path), detail);
}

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
        // The result is dereferenced unchecked: a kind may join this group only if
        // errorCaseForOutcome has a case for it.
        return wordRefusal(*errorCaseForOutcome(outcome.kind), outcome.intactBytes);
    case Outcome::encryptionFailed:
        return localized(keys::encryptionFailed);
    case Outcome::inputUnreadable:
        return wordInputError(outcome.inputError, input, outcome.detail);
    case Outcome::inputChanged:
        return localized(keys::fileChangedWhileRead).arg(input);
    case Outcome::outputUnwritable:
        return wordOutputError(outcome.outputError, output, outcome.detail);
    case Outcome::outputExists:
        return localized(keys::fileExistsAlready).arg(output);
    case Outcome::outputIsInput:
        return localized(keys::outputIsInput);
    case Outcome::costlyKey:
        // KiB divided by 1048576 gives GiB, to three significant digits in the user's number
        // format: 1572864 KiB becomes 1.5. The memory fills the first placeholder, the seconds the
        // next.
        return localized(keys::costlyKey)
            .arg(
                QLocale().toString(static_cast<double>(outcome.cost.memoryKiB) / 1048576.0, 'g', 3))
            .arg(outcome.cost.seconds);
    }
    return localized(keys::unexpectedError);
}

} // namespace veilnote
