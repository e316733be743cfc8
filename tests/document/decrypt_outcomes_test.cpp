// What the table of outcomes does with what it does not name: nothing unknown becomes a success
// or a more specific reason. (tests/cli/outcomes_test.cpp follows real containers across every
// surface.)
#include "veilnote/core/secret_buffer.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/strings.h"

#include <gtest/gtest.h>

namespace veilnote {
namespace {

TEST(DecryptOutcomes, UnknownValuesAreTheCatchAll) {
    for (const std::int32_t unknown : {-7, 6, 99}) {
        EXPECT_EQ(errorCaseForStatus(unknown), VeilnoteError::unknown);
        EXPECT_EQ(outcomeForStatus(unknown), Outcome::damaged);
    }
}

TEST(DecryptOutcomes, OnlyRefusalsHaveAnErrorCase) {
    for (const auto kind : {Outcome::written, Outcome::encryptionFailed, Outcome::inputUnreadable,
                            Outcome::inputChanged, Outcome::outputUnwritable, Outcome::outputExists,
                            Outcome::outputIsInput, Outcome::costlyKey, Outcome::cancelled}) {
        EXPECT_FALSE(errorCaseForOutcome(kind).has_value()) << kind;
    }
}

TEST(DecryptOutcomes, FocusReturnsToTheFirstFieldOnlyWhenThePasswordMayBeWrong) {
    EXPECT_TRUE(decryptFailureMessage(VeilnoteError::wrongPassword).focusToEnter);
    EXPECT_TRUE(decryptFailureMessage(VeilnoteError::unknown).focusToEnter);
    EXPECT_FALSE(decryptFailureMessage(VeilnoteError::preV4).focusToEnter);
    EXPECT_FALSE(decryptFailureMessage(VeilnoteError::postV5).focusToEnter);
}

} // namespace
} // namespace veilnote
