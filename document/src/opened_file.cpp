#include "veilnote/document/opened_file.h"

#include "veilnote/document/decrypt_outcomes.h"

#include <cerrno>

namespace veilnote {
namespace {

// What a file no password could open is, from its first byte: no container of a version this
// one reads (a text file, most likely, or one from a newer version), or one of a version too
// old. An empty file is a new document, and a version this one reads is up to its password.
std::optional<VeilnoteError::Case> unreadableVersion(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    return refusalForVersion(static_cast<unsigned char>(bytes.front()));
}

} // namespace

OpenedFile openDocumentFile(const QString& path, qint64 limit,
                            const std::optional<QString>& password, CostlyKeys costly) {
    OpenedFile file;
    try {
        file.document = readDocument(path, limit);
    } catch (const FileError& error) {
        file.error = error;
        return file;
    } catch (const std::exception&) {
        file.error = FileError(FileError::Access::reading, os::FileFault::fromErrno(EIO), path);
        return file;
    }
    // Said before anyone is asked for a password that cannot help.
    if (const auto refusal = unreadableVersion(file.document.cipher)) {
        file.kind = OpenedFile::refused;
        file.refusal = *refusal;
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
