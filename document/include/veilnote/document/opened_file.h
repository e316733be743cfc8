// A document file read and, given its password, opened: all the slow part of taking in a file
// (a read that another program can make wait, a key derivation at the cost the file asks), done
// where it cannot hold a window up. Nothing here throws.
#pragma once

#include "veilnote/document/document_file.h"
#include "veilnote/document/key_cost.h"
#include "veilnote/document/veilnote_error.h"

#include <QString>

#include <optional>

namespace veilnote {

struct OpenedFile {
    enum Kind {
        read,       // no password was given: the document as read, locked
        opened,     // the document opened with the password, its text in `plain`
        unreadable, // `error` says why
        costlyKey,  // its key asks for `cost`, and that needs consent first
        refused,    // the password does not open it (`refusal`), or it holds no text (unknown)
    };
    Kind kind = unreadable;
    VeilnoteDocument document;
    std::optional<FileError> error;
    KeyCost cost;
    VeilnoteError::Case refusal = VeilnoteError::unknown;
};

// Reads the document file at `path` (at most `limit` bytes, as readDocument) and, with a
// password, opens it; a key whose cost needs consent is derived only when `costly` allows it.
OpenedFile openDocumentFile(const QString& path, qint64 limit,
                            const std::optional<QString>& password, CostlyKeys costly);

} // namespace veilnote
