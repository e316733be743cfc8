// Every translation between the ways a decrypt can end: the buffer interface's DecryptStatus,
// the streaming engine's DecryptResult, VeilnoteError's cases, Outcome's kinds and the
// message a password window shows. They are rows of one table, so a new way touches one file.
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

// The error for a refused decrypt of the buffer interface; statusOk is no refusal, and callers
// check it first. A status the table does not know is `unknown`.
VeilnoteError::Case errorCaseForStatus(std::int32_t decryptStatus);

// The file tool's outcome for what the streaming engine returned (not raised).
Outcome::Kind outcomeForResult(std::int32_t decryptResult);
// The file tool's outcome for a pass in which the engine raised an error.
Outcome::Kind outcomeForEngineError();

// The same refusal, seen from the document layer or from the file tool.
Outcome::Kind outcomeForErrorCase(VeilnoteError::Case errorCase);
std::optional<VeilnoteError::Case> errorCaseForOutcome(Outcome::Kind kind);

DecryptFailureMessage decryptFailureMessage(VeilnoteError::Case errorCase);

} // namespace veilnote
