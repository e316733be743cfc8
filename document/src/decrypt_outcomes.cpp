#include "veilnote/document/decrypt_outcomes.h"

#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"
#include "veilnote/document/strings.h"

#include <array>

namespace veilnote {
namespace {

// The streaming engine raises an error where the buffer interface reports statusError.
constexpr std::int32_t raisedByEngine = -1;

struct DecryptRefusal {
    std::int32_t status;
    std::int32_t result;
    VeilnoteError::Case errorCase;
    Outcome::Kind kind;
    DecryptFailureMessage message;
};

// The last row also stands for anything the others do not name: a refusal nobody expected is
// shown as the catch-all, never as a success or as a more specific reason.
constexpr std::array<DecryptRefusal, 4> refusals{{
    {statusMismatch,
     decryptMismatch,
     VeilnoteError::wrongPassword,
     Outcome::wrongPassword,
     {keys::wrongPassword, true, false}},
    {statusTooOld,
     decryptTooOld,
     VeilnoteError::preV4,
     Outcome::versionTooOld,
     {keys::versionTooOld, false, false}},
    {statusTooNew,
     decryptTooNew,
     VeilnoteError::postV5,
     Outcome::versionTooNew,
     {keys::versionTooNew, false, false}},
    {statusError,
     raisedByEngine,
     VeilnoteError::unknown,
     Outcome::damaged,
     {keys::wrongPasswordOrCorrupted, true, true}},
}};

template <class Matches> const DecryptRefusal& refusalWhere(Matches matches) {
    for (const DecryptRefusal& refusal : refusals) {
        if (matches(refusal)) {
            return refusal;
        }
    }
    return refusals.back();
}

} // namespace

VeilnoteError::Case errorCaseForStatus(std::int32_t decryptStatus) {
    return refusalWhere([=](const DecryptRefusal& r) { return r.status == decryptStatus; })
        .errorCase;
}

Outcome::Kind outcomeForResult(std::int32_t decryptResult) {
    if (decryptResult == decryptAccepted) {
        return Outcome::written;
    }
    return refusalWhere([=](const DecryptRefusal& r) { return r.result == decryptResult; }).kind;
}

Outcome::Kind outcomeForEngineError() {
    return outcomeForResult(raisedByEngine);
}

Outcome::Kind outcomeForErrorCase(VeilnoteError::Case errorCase) {
    return refusalWhere([=](const DecryptRefusal& r) { return r.errorCase == errorCase; }).kind;
}

std::optional<VeilnoteError::Case> errorCaseForOutcome(Outcome::Kind kind) {
    for (const DecryptRefusal& refusal : refusals) {
        if (refusal.kind == kind) {
            return refusal.errorCase;
        }
    }
    return std::nullopt;
}

DecryptFailureMessage decryptFailureMessage(VeilnoteError::Case errorCase) {
    return refusalWhere([=](const DecryptRefusal& r) { return r.errorCase == errorCase; }).message;
}

} // namespace veilnote
