// Encrypting any file into a container beside it, and a container back into its file. The data
// streams from the input through the engine into a temporary file beside the output, so memory
// stays the same whatever the size, and the output appears only complete and only on success.
// A device or a pipe cannot be written that way; a container decrypted to one is checked whole
// first, so that nothing of an unverified payload ever goes out.
#pragma once

#include "veilnote/core/secret_stream.h"
#include "veilnote/document/key_cost.h"
#include "veilnote/document/outcome.h"
#include "veilnote/os/file_fault.h"
#include "veilnote/os/output_file.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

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
    // Set once the key is derived and the data flows: until then the time goes into the key,
    // which a costly one makes long, and the bytes read say nothing of what is left.
    std::atomic<bool> keyReady{false};
};

// Outcome's kinds, with what the system reported for the input and output cases.
struct FileToolOutcome : Outcome {
    FileToolOutcome() = default;
    FileToolOutcome(Kind ending, QString reported = {})
        : kind(ending), detail(std::move(reported)) {}

    Kind kind = cancelled;
    // For inputUnreadable, outputUnwritable and outputExists: what went wrong with the file, and
    // the system's own words for it where its kind and number do not give them.
    os::FileFault fault;
    QString detail;
    KeyCost cost;                  // for costlyKey: what the key asks for
    std::uint64_t intactBytes = 0; // for dataDamaged: how much of the payload verified

    bool succeeded() const { return kind == written; }
};

// Both leave the previous file at `output` untouched unless they return `written`. The output
// follows the rules of os::OutputFile; `existing` says whether a file there may be replaced.
// With `strong` the container is of the stronger format (version 6) at that cost. A version 6
// container decrypted to a device or a pipe goes out in one pass, each chunk once verified.
// Decrypting, a key whose cost needs consent (key_cost.h) ends as costlyKey unless `costly`
// allows it; the header is judged on the very file that is then read.
FileToolOutcome encryptFileTo(const QString& input, const QString& output, const QString& password,
                              FileToolProgress* progress = nullptr,
                              os::ExistingOutput existing = os::ExistingOutput::replace,
                              const std::optional<StrongFormat>& strong = std::nullopt);
FileToolOutcome decryptFileTo(const QString& input, const QString& output, const QString& password,
                              FileToolProgress* progress = nullptr,
                              os::ExistingOutput existing = os::ExistingOutput::replace,
                              CostlyKeys costly = CostlyKeys::allowed);

// Writes the text of the document at `input` to an open descriptor (standard output), in fixed
// memory. The whole container and its text are checked in a first pass that writes nothing;
// only then does a second pass write, with the version 6 key the first one derived. A file
// changed between the passes fails loudly as inputChanged, after part of the text may have gone
// out.
FileToolOutcome writeDocumentText(const QString& input, int outputFd, const QString& password,
                                  CostlyKeys costly = CostlyKeys::allowed);

} // namespace veilnote
