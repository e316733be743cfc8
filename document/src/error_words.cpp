/*
 * Turns exceptions from reading and saving into localized text for the user. A FileError is worded
 * by its code, with its path filled in and its detail, when there is one, put behind it. The save
 * wording hands a FileError to that same routine and tells a shortage of memory apart from the
 * remaining failures.
 */
#include "veilnote/document/error_words.h"

#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_document.h"

namespace veilnote {

QString wordFileError(const FileError& error) {
    // Stays in force for a code that has no case below, so there is a sentence for it too.
    const char* key = keys::fileUnreadable;
    switch (error.code()) {
    case FileError::fileReadCorruptFile:
        key = keys::fileNotRegular;
        break;
    case FileError::fileReadNoSuchFile:
        key = keys::fileMissing;
        break;
    case FileError::fileReadNoPermission:
        key = keys::fileNotPermitted;
        break;
    case FileError::fileReadUnknown:
        key = keys::fileUnreadable;
        break;
    case FileError::fileReadTooLarge:
        key = keys::fileTooLarge;
        break;
    case FileError::fileWriteUnknown:
        key = keys::fileUnwritable;
        break;
    case FileError::fileWriteForeignLink:
        key = keys::foreignLink;
        break;
    case FileError::fileWriteDanglingLink:
        key = keys::danglingLink;
        break;
    case FileError::fileWriteSwapped:
        key = keys::outputSwapped;
        break;
    case FileError::fileWriteNotOwnFolder:
        key = keys::notOwnFolder;
        break;
    }
    QString text = localized(key).arg(error.path());
    // Added after arg has run, so a percent sign in the detail is not taken for a place marker.
    if (!error.detail().isEmpty()) {
        text += QStringLiteral(" (") + error.detail() + QLatin1Char(')');
    }
    return text;
}

QString wordSaveError(const std::exception& error) {
    if (const auto* file = dynamic_cast<const FileError*>(&error)) {
        return wordFileError(*file);
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return localized(keys::outOfMemory);
    }
    // DocumentSaveError, or the engine's own failure while encrypting.
    return localized(keys::encryptionFailed);
}

} // namespace veilnote
