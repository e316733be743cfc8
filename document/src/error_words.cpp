#include "veilnote/document/error_words.h"

#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_document.h"
#include "veilnote/os/system_message.h"

namespace veilnote {
namespace {

// The key for a fault, and whether the system's reason is wanted after it.
struct FaultWords {
    const char* key;
    bool withReason;
};

FaultWords wordsFor(FileError::Access access, const os::FileFault& fault) {
    const bool reading = access == FileError::Access::reading;
    switch (fault.kind) {
    case os::FileFault::notRegular:
        return {keys::fileNotRegular, false};
    case os::FileFault::foreignLink:
        return {keys::foreignLink, false};
    case os::FileFault::danglingLink:
        return {keys::danglingLink, false};
    case os::FileFault::swapped:
        return {keys::outputSwapped, false};
    case os::FileFault::exists:
        return {keys::fileExistsAlready, false};
    case os::FileFault::system:
        // Nothing there, or no permission, is all a reader needs to know; a writer is told the
        // system's reason, since what is missing may be the folder.
        if (reading && fault.isMissing()) {
            return {keys::fileMissing, false};
        }
        if (reading && fault.isNotPermitted()) {
            return {keys::fileNotPermitted, false};
        }
        break;
    case os::FileFault::none:
        break;
    }
    return {reading ? keys::fileUnreadable : keys::fileUnwritable, true};
}

} // namespace

QString wordFileFault(FileError::Access access, const os::FileFault& fault, const QString& path,
                      const QString& reason) {
    const FaultWords words = wordsFor(access, fault);
    QString text = localized(words.key).arg(path);
    const QString why = !reason.isEmpty() || fault.kind != os::FileFault::system
                            ? reason
                            : QString::fromStdString(os::systemMessage(fault.code));
    if (words.withReason && !why.isEmpty()) {
        text += QStringLiteral(" (") + why + QLatin1Char(')');
    }
    return text;
}

QString wordFileError(const FileError& error) {
    switch (error.kind()) {
    case FileError::tooLarge:
        return localized(keys::fileTooLarge).arg(error.path());
    case FileError::notOwnFolder:
        return localized(keys::notOwnFolder).arg(error.path());
    case FileError::fileFault:
        break;
    }
    return wordFileFault(error.access(), error.fault(), error.path(), error.reason());
}

QString wordSaveError(const std::exception& error) {
    if (const auto* file = dynamic_cast<const FileError*>(&error)) {
        return wordFileError(*file);
    }
    // No memory for the data, or for the key a new password needs.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const KeyDerivationError*>(&error) != nullptr) {
        return localized(keys::outOfMemory);
    }
    // DocumentSaveError, or the engine's own failure while encrypting.
    return localized(keys::encryptionFailed);
}

} // namespace veilnote
