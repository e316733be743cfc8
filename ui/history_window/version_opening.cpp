/*
 * Turns one saved version into an OpenedVersion by passing it through successive checks: size, key
 * cost, then each password in turn until one opens it or a refusal rules out the rest. The result
 * is filled in along the way, and the handlers at the end replace it with a fresh one.
 */
#include "history_window/version_opening.h"

#include "veilnote/document/veilnote_document.h"

#include <exception>
#include <new>

namespace veilnote {

OpenedVersion openVersion(const VersionHistory& history, const VersionHistory::Version& version,
                          const QStringList& passwords, CostlyKeys costly) {
    OpenedVersion result;
    try {
        if (version.size > largestEditorFile) {
            // The kind is already unreadable by default, so setting the error is enough.
            result.error = FileError(FileError::Access::reading, FileError::tooLarge, version.path);
            return result;
        }
        VeilnoteDocument document = VeilnoteDocument::fromFileContents(history.read(version));
        // Checked before the first decrypt(), which is where the costly key would be derived.
        if (costly == CostlyKeys::refused) {
            if (const std::optional<KeyCost> cost = costNeedingConsent(document.cipher)) {
                result.kind = OpenedVersion::costlyKey;
                result.cost = *cost;
                return result;
            }
        }
        result.kind = OpenedVersion::refused;
        // Stands if the list of passwords is empty; otherwise the last refusal replaces it.
        result.refusal = VeilnoteError::wrongPassword;
        for (qsizetype i = 0; i < passwords.size(); ++i) {
            try {
                document.decrypt(passwords[i]);
            } catch (const VeilnoteError& refusal) {
                result.refusal = refusal.errorCase();
                result.intactBytes = refusal.intactBytes();
                if (mayBeWrongPassword(refusal.errorCase())) {
                    continue;
                }
                return result;
            }
            result.kind = OpenedVersion::opened;
            result.text = std::move(document.plain);
            // If the first password is refused as wrong and the second fits, this is 1.
            result.password = i;
            return result;
        }
    } catch (const FileError& error) {
        result = OpenedVersion();
        result.error = error;
    } catch (const std::bad_alloc&) {
        // This handler must stay ahead of the next one, as std::bad_alloc is a std::exception too.
        result = OpenedVersion();
        result.kind = OpenedVersion::refused;
        result.refusal = VeilnoteError::outOfMemory;
    } catch (const std::exception&) {
        result = OpenedVersion();
        result.kind = OpenedVersion::refused;
        result.refusal = VeilnoteError::unknown;
    }
    return result;
}

} // namespace veilnote
