// What the file tool's password window does when the user submits it, apart from drawing and
// running the operation: it checks the fields, names the job, and turns the outcome into the
// message, focus and closing of the window.
#pragma once

#include "password/logic/password_entry.h"
#include "veilnote/document/veilnote_document.h"
#include "veilnote/document/veilnote_error.h"
#include "veilnote/file_tool/file_tool.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace veilnote {

struct FileJob {
    bool encrypt;
    QString input;
    QString output;
    QString password;
    // Whether a file at the output may be replaced; with keep, a file found there when the
    // result is put in place stays.
    os::ExistingOutput existing = os::ExistingOutput::replace;
    // Encrypting: the container's format (nothing: the original one).
    DocumentFormat format = std::nullopt;
    // Decrypting: whether a key whose cost needs consent is derived (the user said so first).
    CostlyKeys costly = CostlyKeys::refused;
};

class PasswordModalLogic : public PasswordEntry {
public:
    PasswordModalLogic(bool actionEncrypt, QString path, std::function<void()> onDone);

    bool actionEncrypt() const { return actionEncrypt_; }
    const QString& path() const { return path_; }
    // Where the result goes; nothing for a container name without an extension.
    std::optional<QString> outputPath() const;

    // The job to run, or nothing when the fields or the file name do not allow one (the
    // message then says why).
    std::optional<FileJob> submit();

    // Reports a finished job: closes the window on success, sets the message otherwise.
    void complete(const FileToolOutcome& outcome);

private:
    void showDecryptFailure(VeilnoteError::Case errorCase, std::uint64_t intactBytes);

    bool actionEncrypt_;
    QString path_;
    std::function<void()> onDone_;
};

// Runs a job to its end on the calling thread.
FileToolOutcome runFileJob(const FileJob& job, FileToolProgress* progress = nullptr);

} // namespace veilnote
