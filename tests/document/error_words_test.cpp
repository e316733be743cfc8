// Every file error any surface shows is worded by one function: the kinds, and when the
// system's reason follows.
#include "veilnote/document/error_words.h"
#include "veilnote/os/system_message.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace veilnote {
namespace {

using Access = FileError::Access;

// The access decides how the same fault is worded: ENOENT gives "/f does not exist" to a reader,
// but "/f cannot be written" with the system's text in brackets to a writer. A foreign link reads
// the same for both.
TEST(FileWords, EachKindHasItsWordsAndTheReasonOnlyWhereNoKindSaysIt) {
    // Expected texts are built from the same system messages at run time, so the test does not
    // depend on how the platform words an errno.
    const QString eio = QString::fromStdString(os::systemMessage(EIO));
    const QString enoent = QString::fromStdString(os::systemMessage(ENOENT));
    const struct {
        Access access;
        os::FileFault fault;
        // Left empty, the text for the fault's errno fills the brackets; given, it takes that
        // text's place, so EIO with "bad sector" ends in "(bad sector)".
        QString reason;
        QString words;
    } cases[] = {
        {Access::reading, os::FileFault::fromErrno(ENOENT), {}, "/f does not exist"},
        {Access::reading, os::FileFault::fromErrno(EACCES), {}, "/f read permission denied"},
        {Access::reading, {os::FileFault::notRegular, 0}, {}, "/f not a regular file"},
        {Access::reading,
         {os::FileFault::foreignLink, 0},
         {},
         "/f leads through another user's link"},
        {Access::reading, os::FileFault::fromErrno(EIO), {}, "/f cannot be read (" + eio + ")"},
        {Access::reading, os::FileFault::fromErrno(EIO), "bad sector",
         "/f cannot be read (bad sector)"},
        // A writer is told why: what is missing may be the folder.
        {Access::writing,
         os::FileFault::fromErrno(ENOENT),
         {},
         "/f cannot be written (" + enoent + ")"},
        {Access::writing,
         {os::FileFault::foreignLink, 0},
         {},
         "/f leads through another user's link"},
        {Access::writing, {os::FileFault::danglingLink, 0}, {}, "/f is a link to nothing"},
        {Access::writing, {os::FileFault::swapped, 0}, {}, "/f replaced while opened"},
        {Access::writing, {os::FileFault::exists, 0}, {}, "/f exists already"},
    };
    // Each row is worded twice, from its loose parts and from a FileError carrying them, so the
    // two functions cannot drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(wordFileFault(c.access, c.fault, QStringLiteral("/f"), c.reason), c.words);
        EXPECT_EQ(wordFileError(FileError(c.access, c.fault, QStringLiteral("/f"), c.reason)),
                  c.words);
    }
    // These two kinds are set on the FileError itself and carry no FileFault, so they have no row
    // in the table.
    EXPECT_EQ(wordFileError(FileError(Access::reading, FileError::tooLarge, "/f")),
              "/f too large for editor");
    EXPECT_EQ(wordFileError(FileError(Access::writing, FileError::notOwnFolder, "/f")),
              "/f not a private folder of the user's own");
}

TEST(FileWords, ASaveThatCouldNotEncryptOrFindMemorySaysSo) {
    EXPECT_EQ(wordSaveError(DocumentSaveError()), "document could not be encrypted");
    EXPECT_EQ(wordSaveError(KeyDerivationError()), "out of memory");
    EXPECT_EQ(wordSaveError(std::bad_alloc()), "out of memory");
    // A file error met while saving keeps the words wordFileError gives it.
    EXPECT_EQ(wordSaveError(FileError(Access::writing, {os::FileFault::swapped, 0}, "/f")),
              "/f replaced while opened");
}

} // namespace
} // namespace veilnote
