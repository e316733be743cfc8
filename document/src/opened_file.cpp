#include "veilnote/document/opened_file.h"

namespace veilnote {

OpenedFile openDocumentFile(const QString& path, qint64 limit,
                            const std::optional<QString>& password, CostlyKeys costly) {
    OpenedFile file;
    try {
        file.document = readDocument(path, limit);
    } catch (const FileError& error) {
        file.error = error;
        return file;
    } catch (const std::exception&) {
        file.error = FileError(FileError::fileReadUnknown, path, {});
        return file;
    }
    if (!password) {
        file.kind = OpenedFile::read;
        return file;
    }
    if (costly == CostlyKeys::refused) {
        if (const auto cost = costNeedingConsent(file.document.cipher)) {
            file.kind = OpenedFile::costlyKey;
            file.cost = *cost;
            return file;
        }
    }
    try {
        file.document.decrypt(*password);
        file.kind = OpenedFile::opened;
    } catch (const VeilnoteError& error) {
        file.kind = OpenedFile::refused;
        file.refusal = error.errorCase();
    } catch (const std::exception&) {
        // No text, or memory short: nothing this password can open.
        file.kind = OpenedFile::refused;
    }
    return file;
}

} // namespace veilnote
