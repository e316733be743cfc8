// Every translation between the ways a job on a container can end: the engine's DecryptStatus
// (the buffer interface's, which the stream returns too), VeilnoteError's cases, Outcome's
// kinds, the message a password window shows and the command line's exit status. They are
// columns of one table, so a new way touches one file.
#pragma once

#include "veilnote/document/outcome.h"
#include "veilnote/document/veilnote_error.h"

#include <cstdint>
#include <optional>

namespace veilnote {

// What a password window shows for a refused decrypt: the message key, whether the focus
// returns to the first field, and whether the key is a catch-all (the document sheet then
// appends the error's description).
struct DecryptFailureMessage {
    const char* key;
    bool focusToEnter;
    bool catchAll;
};

// The error for a refused decrypt; statusOk is no refusal, and callers check it first. A status
// the table does not know is `unknown`.
VeilnoteError::Case errorCaseForStatus(std::int32_t decryptStatus);

// The outcome of a decrypt that returned `decryptStatus`; a decrypt in which the engine raised
// an error ends as statusError does.
Outcome::Kind outcomeForStatus(std::int32_t decryptStatus);

// The same refusal, seen from the document layer or from the file tool.
Outcome::Kind outcomeForErrorCase(VeilnoteError::Case errorCase);
std::optional<VeilnoteError::Case> errorCaseForOutcome(Outcome::Kind kind);

DecryptFailureMessage decryptFailureMessage(VeilnoteError::Case errorCase);

ExitCode exitCodeFor(Outcome::Kind kind);

} // namespace veilnote
