// Every translation between the ways a job on a container can end: the engine's DecryptStatus
// (the buffer interface's, which the stream returns too), VeilnoteError's cases, Outcome's
// kinds, the message a password window shows and the command line's exit status. They are
// columns of one table, so a new way touches one file.
#pragma once

#include "veilnote/document/outcome.h"
#include "veilnote/document/veilnote_error.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace veilnote {

// What a password window shows for a refused decrypt: the message key (a whole sentence, with
// nothing appended) and whether the focus returns to the first field.
struct DecryptFailureMessage {
    const char* key;
    bool focusToEnter;
};

// The error for a refused decrypt; statusOk is no refusal, and callers check it first. A status
// the table does not know is `unknown`.
VeilnoteError::Case errorCaseForStatus(std::int32_t decryptStatus);

// The refusal for a container whose version (its first byte) this one cannot read: preV4 below
// the oldest readable version, postV5 above the newest; nothing for a version it reads.
std::optional<VeilnoteError::Case> refusalForVersion(unsigned version);

// The outcome of a decrypt that returned `decryptStatus`; a decrypt in which the engine raised
// an error ends as statusError does.
Outcome::Kind outcomeForStatus(std::int32_t decryptStatus);

// The same refusal, seen from the document layer or from the file tool.
Outcome::Kind outcomeForErrorCase(VeilnoteError::Case errorCase);
std::optional<VeilnoteError::Case> errorCaseForOutcome(Outcome::Kind kind);

DecryptFailureMessage decryptFailureMessage(VeilnoteError::Case errorCase);

// The message itself, in the user's language: for dataDamaged it says how much of the text
// verified before the damage.
QString wordRefusal(VeilnoteError::Case errorCase, std::uint64_t intactBytes = 0);

ExitCode exitCodeFor(Outcome::Kind kind);

} // namespace veilnote
