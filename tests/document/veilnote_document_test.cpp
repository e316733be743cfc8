// The document value: states, reading, writing, decrypt and setPassword.
#include "qt_containers.h"
#include "veilnote/document/veilnote_document.h"
#include "veilnote/document/veilnote_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace veilnote {

// Readable failures in gtest output.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::containerOf;

// Gives the case of the Error that the call throws, or nullopt if it returns, so that a table can
// hold "throws nothing" beside the cases. An exception of another type is not caught here and
// fails the test that made the call.
template <class Error>
std::optional<typename Error::Case> thrownCase(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.errorCase();
    }
    return std::nullopt;
}

// The state follows from what the document holds: neither cipher nor password is a new document, a
// password alone is newWithPassword, a cipher alone is notOpened, and both together are unlocked.
TEST(DocumentState, FollowsCipherAndPassword) {
    VeilnoteDocument fresh;
    EXPECT_EQ(fresh.state(), DocumentState::newDocument);
    EXPECT_TRUE(fresh.cipher.isEmpty());

    VeilnoteDocument withPassword = fresh;
    withPassword.setPassword("pw");
    EXPECT_EQ(withPassword.state(), DocumentState::newWithPassword);
    EXPECT_EQ(fresh.state(), DocumentState::newDocument) << "copies are independent values";

    // Reading does not decrypt: the bytes go into cipher, and plain stays empty until decrypt gets
    // the password.
    VeilnoteDocument locked = VeilnoteDocument::fromFileContents(containerOf("text", "pw"));
    EXPECT_EQ(locked.state(), DocumentState::notOpened);
    EXPECT_TRUE(locked.plain.isEmpty());

    locked.decrypt("pw");
    EXPECT_EQ(locked.state(), DocumentState::unlocked);
    EXPECT_EQ(locked.plain, "text");
}

// No bytes means no cipher, hence a new document and not a locked one. Having no password either,
// it is written back as no bytes, not as a container of an empty text.
TEST(DocumentRead, ZeroLengthFileIsANewDocumentAndSavesEmpty) {
    const VeilnoteDocument document = VeilnoteDocument::fromFileContents({});
    EXPECT_EQ(document.state(), DocumentState::newDocument);
    EXPECT_TRUE(document.fileContents().isEmpty());
}

TEST(DocumentWrite, LockedDocumentStoresExactlyTheBytesRead) {
    const QByteArray bytes = containerOf("secret", "pw");
    VeilnoteDocument document = VeilnoteDocument::fromFileContents(bytes);
    // Without a password this text cannot be encrypted, so a save has to return the bytes read and
    // leave the text out. Anything else would replace the secret in the file.
    document.plain = "typed into a locked document";
    EXPECT_EQ(document.fileContents(), bytes);
}

TEST(DocumentWrite, EachSaveIsAFreshContainerOfTheSameText) {
    VeilnoteDocument document;
    document.setPassword("pw");
    document.plain = QString::fromUtf8("Grüße, 世界 🙂\n");
    // Equal text gives different bytes at each of these writes, so comparing two containers does
    // not tell whether their text differs.
    const QByteArray first = document.fileContents();
    const QByteArray second = document.fileContents();
    EXPECT_NE(first, second);
    for (const QByteArray& saved : {first, second}) {
        VeilnoteDocument reopened = VeilnoteDocument::fromFileContents(saved);
        reopened.decrypt("pw");
        EXPECT_EQ(reopened.plain, document.plain);
    }
    EXPECT_TRUE(document.cipher.isEmpty()) << "writing never changes cipher";
}

// Decrypts the container directly, past the document's own decoding, to see the bytes that were
// stored. A round trip through the document alone would also pass with another encoding, if
// writing and reading agreed on it.
TEST(DocumentWrite, TextIsStoredAsItsUtf8Bytes) {
    VeilnoteDocument document;
    document.setPassword("pw");
    document.plain = QString::fromUtf8("äöü"); // three characters, six bytes
    VeilnoteDocument reopened = VeilnoteDocument::fromFileContents(document.fileContents());
    // Starts as a failure, so a call that forgot to set the status would not pass for a success.
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    unsigned char* block =
        decryptFromBuffer(reinterpret_cast<const unsigned char*>(reopened.cipher.constData()),
                          static_cast<std::size_t>(reopened.cipher.size()), "pw", &status, &length);
    // An assertion that ends the test, because the next lines read the block, which holds a result
    // on success alone.
    ASSERT_EQ(status, statusOk);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block), static_cast<qsizetype>(length)),
              QByteArray("\xc3\xa4\xc3\xb6\xc3\xbc"));
    // The block belongs to the caller and is released with free, not delete.
    std::free(block);
    reopened.decrypt("pw");
    EXPECT_EQ(reopened.plain, QString::fromUtf8("äöü"));
}

// The mark is the three bytes ef bb bf, which decoders often swallow. It has to stay in plain as a
// character, or the next save would drop it from the file. In the literal, the escape ends before
// the t because t is no hex digit.
TEST(DocumentWrite, ByteOrderMarkSurvivesAReopen) {
    const QByteArray withBom("\xef\xbb\xbftext");
    VeilnoteDocument document = VeilnoteDocument::fromFileContents(containerOf(withBom, "pw"));
    document.decrypt("pw");
    EXPECT_EQ(document.plain.toUtf8(), withBom);
}

// Takes the place of the codec's encrypt and fails as that does, by returning null. The length is
// left unset, so a caller must look at the pointer first.
unsigned char* failingEncrypt(const unsigned char*, size_t, const char*, size_t*) {
    return nullptr;
}

TEST(DocumentWrite, FailedEncryptionIsAnErrorAndChangesNothing) {
    VeilnoteDocument document;
    document.setPassword("pw");
    document.plain = "unsaved work";
    // A copy to compare with, since documents are independent values.
    const VeilnoteDocument before = document;
    SecretCodec broken;
    broken.encrypt = &failingEncrypt;
    try {
        (void)document.fileContents(broken);
        // Reached when nothing was thrown. Handing out bytes after a failed encryption would let a
        // save overwrite a good file with them.
        FAIL() << "a failed encryption produced bytes to store";
    } catch (const DocumentSaveError& e) {
        EXPECT_STREQ(e.what(), "File could not be encrypted!");
    }
    EXPECT_EQ(document.plain, before.plain);
    EXPECT_EQ(document.password, before.password);
}

// The last row breaks both rules and must report fileExists, which fixes the order of the checks.
// A document read from disk gets its password from decrypt; setting one would claim a password
// that its cipher was not made with.
TEST(SetPassword, ChecksCipherBeforeThePassword) {
    const struct {
        const char* name;
        QByteArray cipher;
        QString password;
        std::optional<VeilnoteError::Case> thrown;
    } cases[] = {
        {"new document", {}, "pw", std::nullopt},
        {"empty password", {}, "", VeilnoteError::emptyPassword},
        {"document read from disk", "bytes", "pw", VeilnoteError::fileExists},
        {"read from disk, empty password", "bytes", "", VeilnoteError::fileExists},
    };
    for (const auto& c : cases) {
        // Empty contents make a new document, so the first two rows start without a cipher and the
        // others as locked documents.
        VeilnoteDocument document = VeilnoteDocument::fromFileContents(c.cipher);
        const auto thrown = thrownCase<VeilnoteError>([&] { document.setPassword(c.password); });
        EXPECT_EQ(thrown, c.thrown) << c.name;
        // After a throw the password is still empty, as it was before the call.
        EXPECT_EQ(document.password, c.thrown ? QString() : c.password) << c.name;
        EXPECT_EQ(document.cipher, c.cipher) << c.name;
    }
}

// The first byte is the version: 3 is too old, and the "j" of the text file is 106, so it counts
// as too new. A 5 is accepted, and the data ending inside the salt then gives unknown. Two bytes
// starting with 6 are postV5 too, although whole version 6 containers open in the StrongDocument
// tests.
TEST(Decrypt, FailuresThrowTheirCaseAndChangeNothing) {
    const struct {
        const char* name;
        // The rows holding a zero byte give their length, because a plain literal would end at
        // that byte.
        QByteArray cipher;
        VeilnoteError::Case thrown;
    } cases[] = {
        {"digest differs", test::badDigestContainer("pw"), VeilnoteError::wrongPassword},
        {"version 3", QByteArray("\x03\x00", 2), VeilnoteError::preV4},
        {"version 6", QByteArray("\x06\x00", 2), VeilnoteError::postV5},
        {"text file, first byte above 5", "just some text", VeilnoteError::postV5},
        {"cut inside the salt", QByteArray("\x05\x00\x01\x02", 4), VeilnoteError::unknown},
        {"empty", {}, VeilnoteError::unknown},
    };
    for (const auto& c : cases) {
        VeilnoteDocument document = VeilnoteDocument::fromFileContents(c.cipher);
        // Something to lose: were plain left empty, a decrypt that cleared it before failing would
        // go unseen.
        document.plain = "untouched";
        const auto thrown = thrownCase<VeilnoteError>([&] { document.decrypt("pw"); });
        EXPECT_EQ(thrown, c.thrown) << c.name;
        EXPECT_EQ(document.plain, "untouched") << c.name;
        EXPECT_TRUE(document.password.isEmpty()) << c.name;
        EXPECT_EQ(document.cipher, c.cipher) << c.name;
    }
}

// A wrong password can show as either case, so a caller must not take wrongPassword as the one
// sign of it. Ten containers with texts of 0 to 900 bytes are tried, as a single one might show
// just one of the two.
TEST(Decrypt, WrongPasswordIsUnknownOrWrongPassword) {
    for (int i = 0; i < 10; ++i) {
        VeilnoteDocument document = VeilnoteDocument::fromFileContents(
            containerOf(QByteArray(qsizetype{i} * 100, 'x'), "right"));
        const auto thrown = thrownCase<VeilnoteError>([&] { document.decrypt("wrong"); });
        // Ends the test if nothing was thrown, because the next line dereferences the optional.
        ASSERT_TRUE(thrown.has_value());
        EXPECT_TRUE(*thrown == VeilnoteError::unknown || *thrown == VeilnoteError::wrongPassword);
    }
}

// Three ways of not being UTF-8: ff occurs in no valid sequence, c3 at the end lacks its second
// byte, and ed a0 80 encodes a surrogate. Decoding them with replacement characters would look
// like success, and the next save would then destroy the original bytes.
TEST(Decrypt, PayloadThatIsNotUtf8IsAnErrorNotAReplacedText) {
    for (const QByteArray& payload :
         {QByteArray("\xff\xfe\x00\x01", 4), QByteArray("abc\xc3"), QByteArray("\xed\xa0\x80")}) {
        VeilnoteDocument document = VeilnoteDocument::fromFileContents(containerOf(payload, "pw"));
        const auto thrown = thrownCase<VeilnoteError>([&] { document.decrypt("pw"); });
        // The payload is shown in hex, as it cannot be printed as text.
        EXPECT_EQ(thrown, VeilnoteError::notText) << payload.toHex().toStdString();
        EXPECT_TRUE(document.plain.isEmpty());
        EXPECT_TRUE(document.password.isEmpty());
    }
}

// Takes the place of the codec's decrypt and reports success without a result. Length and key are
// left as the caller set them.
unsigned char* okWithoutBlock(const unsigned char*, size_t, const char*, int32_t* status, size_t*,
                              HeldKey**) {
    *status = statusOk;
    return nullptr;
}

// An ok status is not enough: the block must be checked as well before it is read, and a missing
// one counts as outOfMemory. The contents "bytes" are no container, which does not matter here
// since the codec that would parse them is replaced.
TEST(Decrypt, SuccessWithoutAResultBlockIsAnError) {
    VeilnoteDocument document = VeilnoteDocument::fromFileContents("bytes");
    SecretCodec codec;
    codec.decrypt = &okWithoutBlock;
    const auto thrown = thrownCase<VeilnoteError>([&] { document.decrypt("pw", codec); });
    EXPECT_EQ(thrown, VeilnoteError::outOfMemory);
    // The password must not be taken before the result is known to be there, or the document would
    // count as unlocked with no text.
    EXPECT_EQ(document.state(), DocumentState::notOpened);
}

// The password has a letter outside ASCII, so it opens the container only if it is encoded the
// same way for writing and for reading. The cipher stays after opening; together with the password
// it makes the state unlocked.
TEST(Decrypt, KeepsTheBytesReadAndTakesThePassword) {
    const QByteArray bytes = containerOf("hello", "pässword");
    VeilnoteDocument document = VeilnoteDocument::fromFileContents(bytes);
    document.decrypt(QString::fromUtf8("pässword"));
    EXPECT_EQ(document.plain, "hello");
    EXPECT_EQ(document.password, QString::fromUtf8("pässword"));
    EXPECT_EQ(document.cipher, bytes);
}

// Locking encrypts the text as it is now and puts that container in cipher in place of the one
// read. In the first row the file held "old", and opening after the lock must give the edited
// text, or the lock would lose unsaved work. An empty text is sealed too and opens as empty.
TEST(Lock, SealsTheCurrentTextUnderThePasswordAndLetsGoOfBoth) {
    const struct {
        const char* name;
        // The members are listed in the order plain, password, cipher, then one that is left empty
        // here.
        VeilnoteDocument document;
    } cases[] = {
        {"unlocked, edited",
         {QString::fromUtf8("edited Grüße\n"), "pw", containerOf("old", "pw"), {}}},
        {"new with password", {"never saved", "pw", {}, {}}},
        {"new with password, no text", {"", "pw", {}, {}}},
    };
    for (const auto& c : cases) {
        // A copy, because the row is needed afterwards to compare the text.
        VeilnoteDocument document = c.document;
        ASSERT_TRUE(document.lock()) << c.name;
        EXPECT_EQ(document.state(), DocumentState::notOpened) << c.name;
        EXPECT_TRUE(document.plain.isEmpty()) << c.name;
        EXPECT_TRUE(document.password.isEmpty()) << c.name;
        EXPECT_EQ(document.fileContents(), document.cipher) << c.name << ": a save keeps it";
        document.decrypt("pw");
        EXPECT_EQ(document.plain, c.document.plain) << c.name;
    }
}

// Without a password lock returns false, for a new document and for one that is locked already,
// whose cipher must not be sealed a second time.
TEST(Lock, WithoutAPasswordOrWhenEncryptionFailsNothingChanges) {
    for (const VeilnoteDocument& without :
         {VeilnoteDocument{}, VeilnoteDocument::fromFileContents("bytes")}) {
        VeilnoteDocument document = without;
        EXPECT_FALSE(document.lock());
        EXPECT_EQ(document.cipher, without.cipher);
    }
    // Encryption has to succeed before anything is cleared. If plain went first, a failing codec
    // would leave neither the text nor a container of it.
    VeilnoteDocument document{"unsaved work", "pw", containerOf("old", "pw"), {}};
    const QByteArray cipher = document.cipher;
    SecretCodec broken;
    broken.encrypt = &failingEncrypt;
    EXPECT_THROW(document.lock(broken), DocumentSaveError);
    EXPECT_EQ(document.plain, "unsaved work");
    EXPECT_EQ(document.password, "pw");
    EXPECT_EQ(document.cipher, cipher);
}

// There are three outcomes: false if the document has no password to replace, a throw for an empty
// new one, and true once it is replaced. The empty password must throw and not return false, so
// that a caller can tell the two apart.
TEST(ChangePassword, OnlyAKnownPasswordIsReplacedAndNeverByNothing) {
    VeilnoteDocument locked = VeilnoteDocument::fromFileContents(containerOf("t", "old"));
    EXPECT_FALSE(locked.changePassword("new")) << "a locked document has no password to change";
    EXPECT_TRUE(locked.password.isEmpty());

    VeilnoteDocument document{"text", "old", containerOf("text", "old"), {}};
    EXPECT_EQ(thrownCase<VeilnoteError>([&] { document.changePassword(""); }),
              VeilnoteError::emptyPassword);
    EXPECT_EQ(document.password, "old");
    ASSERT_TRUE(document.changePassword("new"));
    // The new password shows in the next container written, which the old one must no longer open.
    VeilnoteDocument reopened = VeilnoteDocument::fromFileContents(document.fileContents());
    // Asks just whether it throws, as a wrong password may give either of two cases.
    EXPECT_EQ(thrownCase<VeilnoteError>([&] { reopened.decrypt("old"); }).has_value(), true);
    reopened.decrypt("new");
    EXPECT_EQ(reopened.plain, "text");
}

// Cheap enough for a test; the format is the same at any cost.
constexpr StrongFormat cheap{1, 64, 1};

// The salt and cost of a version 6 container (bytes 0-27), which a save under the same key keeps.
QByteArray saltAndCost(const QByteArray& container) {
    // The salt is the last 16 of these bytes, from 12 on. The nonce follows at 28 and changes with
    // a write, so it has to stay outside for two saves to compare equal.
    return container.left(28);
}

// Takes the place of the codec's deriveKey and fails by returning null.
HeldKey* noKey(const char*, uint32_t, uint32_t, uint32_t) {
    return nullptr;
}

// Follows one strong document through save, open, edit, save, lock and open again. Deriving the
// key is the costly step, so it is done when the password is given and the key is kept for the
// saves; an unchanged salt is the sign of that.
TEST(StrongDocument, KeepsItsFormatThroughSaveOpenAndLock) {
    VeilnoteDocument document;
    document.setPassword("pw", cheap);
    document.plain = QString::fromUtf8("Grüße");
    const QByteArray first = document.fileContents();
    // The offsets below hold for a version 6 container, so another version ends the test here.
    ASSERT_EQ(first.at(0), 6);
    const QByteArray second = document.fileContents();
    EXPECT_EQ(saltAndCost(first), saltAndCost(second)) << "a save derives no new key";
    EXPECT_NE(first.mid(28, 16), second.mid(28, 16)) << "every write has a nonce of its own";

    VeilnoteDocument reopened = VeilnoteDocument::fromFileContents(second);
    EXPECT_EQ(reopened.format(), std::nullopt) << "unknown until opened";
    reopened.decrypt("pw");
    EXPECT_EQ(reopened.plain, QString::fromUtf8("Grüße"));
    // The cost comes back out of the container: the reopened document was told the password and
    // nothing about the format.
    EXPECT_EQ(reopened.format(), DocumentFormat(cheap));
    ASSERT_NE(reopened.key, nullptr);
    // Its password is known, and kept with the key alone.
    EXPECT_EQ(reopened.state(), DocumentState::unlocked);
    // The password field is empty although the document is open. Code that asks whether a document
    // is unlocked has to use state(), and code that needs the password passwordText().
    EXPECT_TRUE(reopened.password.isEmpty());
    EXPECT_EQ(reopened.passwordText(), QStringLiteral("pw"));
    reopened.plain += "!";
    const QByteArray saved = reopened.fileContents();
    EXPECT_EQ(saltAndCost(saved), saltAndCost(first)) << "opened and saved again, same key";

    // The lock's seal is as strong as the file, and holds on to no key.
    ASSERT_TRUE(reopened.lock());
    // The key goes with the lock, but the format must still be used for the seal. Falling back to
    // version 5 here would weaken the file at the next save, since a locked document is stored as
    // its cipher.
    EXPECT_EQ(reopened.cipher.at(0), 6);
    EXPECT_EQ(reopened.key, nullptr);
    EXPECT_EQ(reopened.state(), DocumentState::notOpened);
    EXPECT_TRUE(reopened.passwordText().isEmpty());
    // With the key gone, the password must be enough to derive it again from the salt and cost in
    // the cipher.
    reopened.decrypt("pw");
    EXPECT_EQ(reopened.plain, QString::fromUtf8("Grüße!"));
}

// Without a format argument changePassword keeps the one in use; with one it switches, here from
// strong to version 5 and back up to strong.
TEST(StrongDocument, AChangedPasswordGetsANewSaltAndMayChangeTheFormat) {
    VeilnoteDocument document;
    document.setPassword("old", cheap);
    document.plain = "text";
    const QByteArray before = document.fileContents();

    ASSERT_TRUE(document.changePassword("new"));
    const QByteArray kept = document.fileContents();
    EXPECT_EQ(kept.at(0), 6) << "the format stays";
    // Bytes 12 to 27 are the salt. With the old salt kept, it would show that two containers
    // belong to the same document's earlier key settings.
    EXPECT_NE(kept.mid(12, 16), before.mid(12, 16)) << "a new password, a new salt";

    // An empty DocumentFormat means version 5, which uses no held key, so the old key has to go or
    // the next save would still use it.
    ASSERT_TRUE(document.changePassword("older", DocumentFormat{}));
    EXPECT_EQ(document.key, nullptr);
    VeilnoteDocument original = VeilnoteDocument::fromFileContents(document.fileContents());
    EXPECT_EQ(original.cipher.at(0), 5);
    original.decrypt("older");
    // The document is open here, so nullopt now means that it is not in the strong format. Before
    // opening, the same value means that the format is unknown; state() tells the two apart.
    EXPECT_EQ(original.format(), std::nullopt);

    ASSERT_TRUE(original.changePassword("upgraded", cheap));
    VeilnoteDocument upgraded = VeilnoteDocument::fromFileContents(original.fileContents());
    EXPECT_EQ(upgraded.cipher.at(0), 6);
    upgraded.decrypt("upgraded");
    EXPECT_EQ(upgraded.plain, "text");
}

// The key has to be derived before any member is changed. If the password were set first, a
// failure would leave a document whose password and format disagree.
TEST(StrongDocument, NoKeyForThePasswordIsAnErrorAndChangesNothing) {
    SecretCodec broken;
    broken.deriveKey = &noKey;
    VeilnoteDocument fresh;
    EXPECT_THROW(fresh.setPassword("pw", cheap, broken), KeyDerivationError);
    EXPECT_EQ(fresh.state(), DocumentState::newDocument);

    VeilnoteDocument document{"text", "old", containerOf("text", "old"), {}};
    EXPECT_THROW(document.changePassword("new", cheap, broken), KeyDerivationError);
    EXPECT_EQ(document.password, "old");
    EXPECT_EQ(document.format(), std::nullopt);
    // Still version 5: the failed change to the strong format must not show in the next save.
    EXPECT_EQ(document.fileContents().at(0), 5);
}

TEST(VeilnoteErrorCase, DescriptionIsTheCaseName) {
    const std::pair<VeilnoteError::Case, const char*> names[] = {
        {VeilnoteError::wrongPassword, "wrongPassword"},
        {VeilnoteError::preV4, "preV4"},
        {VeilnoteError::postV5, "postV5"},
        {VeilnoteError::unknown, "unknown"},
        {VeilnoteError::fileExists, "fileExists"},
        {VeilnoteError::emptyPassword, "emptyPassword"},
    };
    for (const auto& [c, name] : names) {
        // The error is a temporary that lives until the comparison is done, so the pointer from
        // what() is still valid.
        EXPECT_STREQ(VeilnoteError(c).what(), name);
    }
}

TEST(ContentTypes, DocumentsReadAndWriteTheirOwnTypeOnly) {
    // Ends the test on another count, as front() on an empty list is undefined.
    ASSERT_EQ(VeilnoteDocument::readableContentTypes().size(), 1);
    const ContentType type = VeilnoteDocument::readableContentTypes().front();
    EXPECT_EQ(type.identifier, "org.veilnote.secret-text");
    EXPECT_EQ(type.mimeType, "application/x-veilnote-secret-text");
    EXPECT_EQ(type.glob, "*.vnote");
    EXPECT_EQ(VeilnoteDocument::writableContentTypes(), VeilnoteDocument::readableContentTypes());
    // The general container type is a separate one with its own pattern, *.sdat, and is not among
    // the types a document reads or writes.
    EXPECT_EQ(containerContentType().identifier, "org.veilnote.secret-data");
    EXPECT_EQ(containerContentType().glob, "*.sdat");
}

} // namespace
} // namespace veilnote
