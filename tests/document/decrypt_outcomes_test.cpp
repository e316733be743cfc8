// The table that joins the engine's results to the document layer, the file tool and the
// password windows: each refusal keeps its meaning on every path, and nothing unknown becomes a
// success or a more specific reason.
#include "veilnote/core/secret_buffer.h"
#include "veilnote/core/secret_stream.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/strings.h"

#include <gtest/gtest.h>

namespace veilnote {
namespace {

struct Refusal {
    std::int32_t status;
    std::int32_t result; // -1 where the streaming engine raises instead
    VeilnoteError::Case errorCase;
    Outcome::Kind kind;
    const char* key;
};

const Refusal refusals[] = {
    {statusMismatch, decryptMismatch, VeilnoteError::wrongPassword, Outcome::wrongPassword,
     keys::wrongPassword},
    {statusTooOld, decryptTooOld, VeilnoteError::preV4, Outcome::versionTooOld,
     keys::versionTooOld},
    {statusTooNew, decryptTooNew, VeilnoteError::postV5, Outcome::versionTooNew,
     keys::versionTooNew},
    {statusError, -1, VeilnoteError::unknown, Outcome::damaged, keys::wrongPasswordOrCorrupted},
};

TEST(DecryptOutcomes, EachRefusalKeepsItsMeaningOnEveryPath) {
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.status);
        EXPECT_EQ(errorCaseForStatus(r.status), r.errorCase);
        EXPECT_EQ(outcomeForErrorCase(r.errorCase), r.kind);
        EXPECT_EQ(errorCaseForOutcome(r.kind), r.errorCase);
        EXPECT_STREQ(decryptFailureMessage(r.errorCase).key, r.key);
        if (r.result >= 0) {
            EXPECT_EQ(outcomeForResult(r.result), r.kind);
        }
    }
    EXPECT_EQ(outcomeForEngineError(), Outcome::damaged);
    EXPECT_EQ(outcomeForResult(decryptAccepted), Outcome::written);
}

TEST(DecryptOutcomes, UnknownValuesAreTheCatchAll) {
    for (const std::int32_t unknown : {-7, 5, 99}) {
        EXPECT_EQ(errorCaseForStatus(unknown), VeilnoteError::unknown);
        EXPECT_EQ(outcomeForResult(unknown), Outcome::damaged);
    }
    for (const auto notADecrypt : {VeilnoteError::fileExists, VeilnoteError::emptyPassword}) {
        EXPECT_TRUE(decryptFailureMessage(notADecrypt).catchAll);
    }
}

TEST(DecryptOutcomes, OnlyRefusalsHaveAnErrorCase) {
    for (const auto kind :
         {Outcome::written, Outcome::notText, Outcome::encryptionFailed, Outcome::inputUnreadable,
          Outcome::inputChanged, Outcome::outputUnwritable, Outcome::outputExists,
          Outcome::outputIsInput, Outcome::cancelled}) {
        EXPECT_FALSE(errorCaseForOutcome(kind).has_value()) << kind;
    }
}

TEST(DecryptOutcomes, FocusReturnsToTheFirstFieldOnlyWhenThePasswordMayBeWrong) {
    EXPECT_TRUE(decryptFailureMessage(VeilnoteError::wrongPassword).focusToEnter);
    EXPECT_TRUE(decryptFailureMessage(VeilnoteError::unknown).focusToEnter);
    EXPECT_FALSE(decryptFailureMessage(VeilnoteError::preV4).focusToEnter);
    EXPECT_FALSE(decryptFailureMessage(VeilnoteError::postV5).focusToEnter);
    EXPECT_FALSE(decryptFailureMessage(VeilnoteError::wrongPassword).catchAll);
}

} // namespace
} // namespace veilnote
