// What submitting the document password sheet does, without a window.
#include "password/logic/password_sheet_logic.h"
#include "qt_containers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace veilnote {
namespace {

using test::containerOf;

// A sheet over a document, recording every call it makes in order.
struct SheetFixture {
    // The callbacks capture this, so a fixture must stay at the address where it was built. The
    // sheet gets the document through a getter and setter pair and holds no reference to the
    // member itself.
    explicit SheetFixture(VeilnoteDocument initial, bool isNew)
        : document(std::move(initial)),
          sheet(Binding<VeilnoteDocument>([this] { return document; },
                                          [this](VeilnoteDocument d) {
                                              // A store replaces the whole document and leaves one
                                              // entry, so the list shows how often the sheet wrote
                                              // as well as when.
                                              document = std::move(d);
                                              calls.emplace_back("store");
                                          }),
                Binding<bool>([this] { return unlocked; },
                              [this](bool v) {
                                  unlocked = v;
                                  calls.emplace_back(v ? "unlocked" : "locked");
                              }),
                isNew,
                {[this] { calls.emplace_back("dismiss"); },
                 [this] {
                     calls.emplace_back("clean");
                 }}) {}

    VeilnoteDocument document;
    bool unlocked = false;
    std::vector<std::string> calls;
    // Declared last, so that the document, the flag and the list its callbacks reach are
    // constructed before it and destroyed after it.
    PasswordSheetLogic sheet;
};

using Calls = std::vector<std::string>;

struct NewCase {
    const char* name;
    QByteArray cipher; // non-empty: the document got bytes after the sheet was built
    QString password;
    QString repeated;
    QString message;
    // Focus starts in the confirm field, so false means it is expected to be there still.
    bool focusMovesToEnter;
    Calls calls;
};

TEST(NewDocumentSheet, Submit) {
    // The refusals differ in their calls: an empty password and a document with bytes expect one
    // store, differing passwords none. Success alone goes on to unlock and dismiss, and no row
    // expects "clean". The two spellings of the accented word have four and five code points but
    // are canonically equal in Unicode, so they must count as the same password.
    const NewCase cases[] = {
        {"both empty", {}, "", "", "empty password", true, {"store"}},
        {"second still empty", {}, "secret", "", "different passwords", true, {}},
        {"different", {}, "secret", "secreT", "different passwords", true, {}},
        {"same", {}, "secret", "secret", "", false, {"store", "unlocked", "dismiss"}},
        {"canonically equal",
         {},
         QString::fromUtf8("caf\u00e9"),
         QString::fromUtf8("cafe\u0301"),
         "",
         false,
         {"store", "unlocked", "dismiss"}},
        {"document has bytes", "bytes", "secret", "secret", "unexpected error", false, {"store"}},
    };
    for (const auto& c : cases) {
        // The flag is true whatever the bytes are, which lets the last case put a document with
        // contents under a sheet that was told it is new.
        SheetFixture f(VeilnoteDocument::fromFileContents(c.cipher), true);
        f.sheet.password = c.password;
        f.sheet.repeatedPassword = c.repeated;
        f.sheet.focusedField = FocusedField::confirm;
        f.sheet.submit();
        EXPECT_EQ(f.sheet.message, c.message) << c.name;
        EXPECT_EQ(f.sheet.focusedField,
                  c.focusMovesToEnter ? FocusedField::enter : FocusedField::confirm)
            << c.name;
        EXPECT_EQ(f.calls, c.calls) << c.name;
        EXPECT_EQ(f.sheet.password, c.password) << c.name << ": fields keep their text";
    }
}

TEST(NewDocumentSheet, SuccessGivesTheDocumentItsPassword) {
    SheetFixture f(VeilnoteDocument{}, true);
    f.sheet.password = f.sheet.repeatedPassword = "secret";
    f.sheet.submit();
    // Read from the fixture's document and not from the sheet, so it shows that the password went
    // through the store binding.
    EXPECT_EQ(f.document.password, "secret");
    EXPECT_TRUE(f.unlocked);
}

TEST(NewDocumentSheet, GivesThePasswordInTheChosenFormat) {
    SheetFixture f(VeilnoteDocument{}, true);
    EXPECT_EQ(f.sheet.format, std::nullopt) << "the original format unless chosen";
    const StrongFormat cheap{1, 64, 1};
    // The format is set before submit, as it is at submit that the password and the format go to
    // the document together.
    f.sheet.format = cheap;
    f.sheet.password = f.sheet.repeatedPassword = "secret";
    f.sheet.submit();
    EXPECT_EQ(f.document.format(), DocumentFormat(cheap));
    EXPECT_NE(f.document.key, nullptr);
    // The first byte of the contents is the version, the same byte that the version cases of the
    // unlock test vary.
    EXPECT_EQ(f.document.fileContents().at(0), 6);
}

struct UnlockCase {
    const char* name;
    QByteArray cipher;
    QString password;
    QString message;
    bool focusMovesToEnter;
    bool succeeds;
};

TEST(UnlockSheet, Submit) {
    const QByteArray badDigest = test::badDigestContainer("pw");
    // The second byte is zero, where a length found by scanning would stop, so the length is
    // given: 2 + 16 = 18. The literal is split because a hex escape takes all hex digits that
    // follow it, and the digits of the second part would join it.
    const QByteArray engineError("\x05\x00"
                                 "0123456789abcdef",
                                 18); // no ciphertext at all

    // Focus moves for the failures that another password might cure. A wrong version or contents
    // that are no text leave it alone. The byte 0xff occurs nowhere in valid UTF-8, so that
    // container decrypts and still yields no text.
    const UnlockCase cases[] = {
        {"right password", containerOf("text", "pw"), "pw", "", false, true},
        {"digest differs", badDigest, "pw", "wrong password or file corrupted", true, false},
        {"version 3", QByteArray("\x03", 1), "pw", "file version too old", false, false},
        {"version 6", QByteArray("\x06", 1), "pw", "file version too new", false, false},
        {"engine error", engineError, "pw", "wrong password or file corrupted", true, false},
        // The password was right: what it opened is no text, and the words say so.
        {"not text", containerOf("\xff\xfe", "pw"), "pw", "not text", false, false},
    };
    for (const auto& c : cases) {
        SheetFixture f(VeilnoteDocument::fromFileContents(c.cipher), false);
        f.sheet.password = c.password;
        f.sheet.focusedField = std::nullopt;
        f.sheet.submit();
        EXPECT_EQ(f.sheet.message, c.message) << c.name;
        EXPECT_EQ(f.sheet.focusedField,
                  c.focusMovesToEnter ? std::optional(FocusedField::enter) : std::nullopt)
            << c.name;
        // Each attempt stores first and ends with "clean", even a failed one; success puts
        // "unlocked" and "dismiss" between the two.
        const Calls expected =
            c.succeeds ? Calls{"store", "unlocked", "dismiss", "clean"} : Calls{"store", "clean"};
        EXPECT_EQ(f.calls, expected) << c.name;
        EXPECT_EQ(f.document.state(),
                  c.succeeds ? DocumentState::unlocked : DocumentState::notOpened)
            << c.name;
    }
}

TEST(UnlockSheet, NewFailureReplacesTheMessage) {
    SheetFixture f(VeilnoteDocument::fromFileContents(QByteArray("\x03", 1)), false);
    f.sheet.submit();
    EXPECT_EQ(f.sheet.message, "file version too old");
    // Assigned directly, past the store callback. The second message can change only if submit
    // reads the document through the binding again.
    f.document = VeilnoteDocument::fromFileContents(QByteArray("\x06", 1));
    f.sheet.submit();
    EXPECT_EQ(f.sheet.message, "file version too new");
}

} // namespace
} // namespace veilnote
