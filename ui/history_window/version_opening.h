// A saved version of a document opened, without a display: its container read from the history
// and decrypted with the passwords it may have been saved under. The read can wait on a slow
// disk and the key derivation takes a second on purpose, so this runs on a worker; it throws
// nothing, every way it can end is in its result.
#pragma once

#include "veilnote/document/document_file.h"
#include "veilnote/document/key_cost.h"
#include "veilnote/document/veilnote_error.h"
#include "veilnote/document/version_history.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace veilnote {

struct OpenedVersion {
    enum Kind {
        opened,     // its text in `text`, opened by passwords[password]
        unreadable, // `error` says why
        costlyKey,  // its key asks for `cost`, and that needs consent first
        refused,    // no password given opens it, or it is damaged: `refusal`
    };
    Kind kind = unreadable;
    QString text;
    qsizetype password = -1;
    std::optional<FileError> error;
    KeyCost cost;
    VeilnoteError::Case refusal = VeilnoteError::unknown;
    std::uint64_t intactBytes = 0;
};

// A refusal that a wrong password gives: version 6 says so, while version 5 cannot tell one from
// damage, so its catch-all refusal may be a wrong password too.
inline bool mayBeWrongPassword(VeilnoteError::Case refusal) {
    return refusal == VeilnoteError::wrongPassword || refusal == VeilnoteError::unknown;
}

// Tries the passwords in order; one that may be wrong goes on to the next, any other refusal
// ends the attempt. A version larger than the editor opens is unreadable, before a byte is read.
OpenedVersion openVersion(const VersionHistory& history, const VersionHistory::Version& version,
                          const QStringList& passwords, CostlyKeys costly);

} // namespace veilnote
