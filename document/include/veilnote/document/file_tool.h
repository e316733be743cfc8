// Encrypting any file into a container beside it, and a container back into its file. The data
// streams from the input through the engine into a temporary file beside the output, so memory
// stays the same whatever the size, and the output appears only complete and only on success.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

namespace veilnote {

// report.pdf -> report.pdf.sdat
QString encryptedPathFor(const QString& input);
// archive.tar.sdat -> archive.tar; nothing for a name without an extension, whose output would
// be the input itself.
std::optional<QString> decryptedPathFor(const QString& input);

// Shared with a thread that runs the operation: how far it is, and a request to stop.
struct FileToolProgress {
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> totalBytes{0};
    std::atomic<bool> cancelRequested{false};
};

struct FileToolOutcome {
    enum Kind {
        written,          // the output is complete
        wrongPassword,    // decrypt status 1
        versionTooOld,    // decrypt status 2
        versionTooNew,    // decrypt status 3
        damaged,          // decrypt status 4: the engine rejected the container
        encryptionFailed, // the engine failed while encrypting
        inputUnreadable,  // missing, unreadable, or not a regular file
        outputUnwritable, // the output could not be created, written or completed
        outputIsInput,    // the output would replace the input
        cancelled,
    };

    Kind kind;
    QString detail; // for the unreadable and unwritable cases: what the system reported

    bool succeeded() const { return kind == written; }
};

// Both leave the previous file at `output` untouched unless they return `written`.
FileToolOutcome encryptFileTo(const QString& input, const QString& output, const QString& password,
                              FileToolProgress* progress = nullptr);
FileToolOutcome decryptFileTo(const QString& input, const QString& output, const QString& password,
                              FileToolProgress* progress = nullptr);

} // namespace veilnote
