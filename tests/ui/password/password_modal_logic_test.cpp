// What the Tools window decides when its fields are submitted and when its job ends, without a
// window.
#include "password/logic/password_modal_logic.h"

#include <gtest/gtest.h>

namespace veilnote {
namespace {

// The password window's decisions, without a window.
struct ModalFixture {
    // The callback captures this, so a fixture has to stay where it was built: a copy's logic
    // would still count into the original. Members are initialised in declaration order, which
    // makes done zero before logic receives the callback.
    explicit ModalFixture(bool encrypt, QString path)
        : logic(encrypt, std::move(path), [this] { ++done; }) {}
    int done = 0;
    PasswordModalLogic logic;
};

TEST(PasswordModal, EncryptChecksTheFieldsInOrder) {
    // Two empty fields are equal, yet they report "empty password", so emptiness is tested before
    // equality. In the last row é is one code point in the first field and e plus a combining
    // accent in the second. QString's == would call them different, so submit() has to compare
    // them in a normalised form.
    const struct {
        const char* name;
        QString password;
        QString repeated;
        QString message;
        bool job;
    } cases[] = {
        {"both empty", "", "", "empty password", false},
        {"second empty", "pw", "", "different passwords", false},
        {"different", "pw", "pW", "different passwords", false},
        {"canonically equal", QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301"), "",
         true},
    };
    for (const auto& c : cases) {
        ModalFixture f(true, "/d/report.pdf");
        f.logic.password = c.password;
        f.logic.repeatedPassword = c.repeated;
        const auto job = f.logic.submit();
        EXPECT_EQ(job.has_value(), c.job) << c.name;
        EXPECT_EQ(f.logic.message, c.message) << c.name;
        if (job) {
            // The suffix goes after the existing extension, so report.pdf keeps its .pdf for
            // decryption to restore.
            EXPECT_EQ(job->output, "/d/report.pdf.sdat");
        } else {
            EXPECT_EQ(f.logic.focusedField, FocusedField::enter) << c.name;
        }
    }
}

TEST(PasswordModal, DecryptTriesAnEmptyPasswordButNotANameWithoutExtension) {
    ModalFixture f(false, "/d/archive.tar.sdat");
    const auto job = f.logic.submit();
    // ASSERT leaves the test here on failure, since the next lines dereference job.
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->output, "/d/archive.tar");
    EXPECT_TRUE(job->password.isEmpty());

    // Decryption names its output by dropping the last extension, and this name has none to drop.
    ModalFixture bare(false, "/d/container");
    EXPECT_FALSE(bare.logic.submit().has_value());
    EXPECT_EQ(bare.logic.message, "file has no extension");
}

TEST(PasswordModal, OutcomesBecomeMessagesOrClose) {
    // complete() runs without a submit() before it, so the /d/x in the unwritable message has to
    // come from the constructor's path. Damaged and wrongPassword share one text and both return
    // the focus to the password.
    const struct {
        FileToolOutcome outcome;
        QString message;
        bool focusToEnter;
        bool closes;
    } cases[] = {
        {{FileToolOutcome::written, {}}, "", false, true},
        {{FileToolOutcome::wrongPassword, {}}, "wrong password or file corrupted", true, false},
        {{FileToolOutcome::versionTooOld, {}}, "file version too old", false, false},
        {{FileToolOutcome::versionTooNew, {}}, "file version too new", false, false},
        {{FileToolOutcome::damaged, {}}, "wrong password or file corrupted", true, false},
        {{FileToolOutcome::inputUnreadable, "no such file"},
         "/d/x.sdat cannot be read (no such file)",
         false,
         false},
        {{FileToolOutcome::outputUnwritable, "disk full"},
         "/d/x cannot be written (disk full)",
         false,
         false},
        {{FileToolOutcome::outputIsInput, {}}, "output would replace input", false, false},
    };
    for (const auto& c : cases) {
        ModalFixture f(false, "/d/x.sdat");
        // Stale values are planted so that a row passes only if complete() replaces the message
        // and sets the focus itself.
        f.logic.message = "earlier message";
        f.logic.focusedField = std::nullopt;
        f.logic.complete(c.outcome);
        EXPECT_EQ(f.done, c.closes ? 1 : 0) << c.message.toStdString();
        // After a close only the callback count is checked; the message is left unchecked.
        if (!c.closes) {
            EXPECT_EQ(f.logic.message, c.message);
            EXPECT_EQ(f.logic.focusedField.has_value(), c.focusToEnter) << c.message.toStdString();
        }
    }
}

} // namespace
} // namespace veilnote
