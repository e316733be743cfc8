// Reading documents from disk and writing them back all or nothing.
#include "veilnote/document/document_file.h"

#include "scoped_umask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace veilnote {
namespace {

class DocumentFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    void put(const char* name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    mode_t modeOf(const char* name) const {
        struct stat st {};
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    QTemporaryDir dir_;
};

// What went wrong reading the file; nothing when it was read.
std::optional<os::FileFault> readFault(const QString& path) {
    try {
        (void)readDocument(path);
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::fileFault);
        EXPECT_EQ(e.access(), FileError::Access::reading);
        return e.fault();
    }
    return std::nullopt;
}

TEST_F(DocumentFiles, ReadingKeepsTheBytesAndNeverDecrypts) {
    put("note.vnote", "not a container at all");
    const VeilnoteDocument document = readDocument(path("note.vnote"));
    EXPECT_EQ(document.cipher, "not a container at all");
    EXPECT_EQ(document.state(), DocumentState::notOpened);
}

TEST_F(DocumentFiles, AnythingButARegularFileIsRefused) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(path("pipe").toLocal8Bit().constData(), 0600), 0);
    for (const QString& file : {path("folder"), path("pipe"), QStringLiteral("/dev/null")}) {
        const auto fault = readFault(file); // a pipe must not block
        ASSERT_TRUE(fault.has_value()) << file.toStdString();
        EXPECT_EQ(fault->kind, os::FileFault::notRegular) << file.toStdString();
    }
    const auto missing = readFault(path("missing"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->isMissing());
}

// A 3 GB sparse file costs nothing to make: the editor refuses it by its size, before reading,
// and says where such a document can be read. Up to the limit, a document opens.
TEST_F(DocumentFiles, AFileLargerThanTheEditorTakesIsRefusedUnread) {
    for (const qint64 size : {largestEditorFile + 1, qint64{3} << 30}) {
        QFile file(path("huge.vnote"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        file.close();
        try {
            (void)readDocument(path("huge.vnote"), largestEditorFile);
            ADD_FAILURE() << size << " bytes were read";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::tooLarge);
            EXPECT_NE(std::string(e.what()).find("veilnote-cli show"), std::string::npos);
        }
    }
    ASSERT_TRUE(QFile(path("huge.vnote")).resize(largestEditorFile));
    EXPECT_EQ(readDocument(path("huge.vnote"), largestEditorFile).cipher.size(), largestEditorFile);
}

TEST_F(DocumentFiles, WritingReplacesTheFileWhole) {
    VeilnoteDocument document;
    document.setPassword("pw");
    document.plain = "saved text";
    put("note.vnote", "old contents");
    writeDocument(path("note.vnote"), document);

    // A fresh document, so the text compared below can only have come from the file.
    VeilnoteDocument reopened = readDocument(path("note.vnote"));
    reopened.decrypt("pw");
    EXPECT_EQ(reopened.plain, "saved text");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"note.vnote"})
        << "no temporary file is left behind";
}

// A document saved for the first time is the owner's alone, even under a umask that would let
// everyone read it; one saved over keeps the permissions it had, shared with a group or not.
TEST_F(DocumentFiles, ANewDocumentIsTheOwnersAloneAndAReplacedOneKeepsItsPermissions) {
    VeilnoteDocument document;
    document.setPassword("pw");
    document.plain = "saved text";
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask == 022 ? "umask 022" : "umask 077");
        QFile::remove(path("new.vnote"));
        put("shared.vnote", "old");
        put("public.vnote", "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path("shared.vnote")).constData(), 0640), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path("public.vnote")).constData(), 0644), 0);
        const test::ScopedUmask umask(mask);
        for (const char* name : {"new.vnote", "shared.vnote", "public.vnote"}) {
            writeDocument(path(name), document);
        }
        EXPECT_EQ(modeOf("new.vnote"), 0600u);
        EXPECT_EQ(modeOf("shared.vnote"), 0640u);
        EXPECT_EQ(modeOf("public.vnote"), 0644u);
    }
}

TEST_F(DocumentFiles, FailedWriteLeavesNothingBehind) {
    const QString target = path("missing-folder/note.vnote");
    EXPECT_THROW(writeFileAtomically(target, "bytes"), FileError);
    EXPECT_FALSE(QFile::exists(target));

    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // The target exists but is a directory, which must be neither replaced nor removed.
    EXPECT_THROW(writeFileAtomically(path("folder"), "bytes"), FileError);
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
}

// A save follows the user's own link to the file it names, and creates nothing through a
// link that leads nowhere (the file it names could be planted anywhere).
TEST_F(DocumentFiles, SavesFollowOwnLinksButNeverCreateThroughADanglingOne) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
    put("real/note.vnote", "old");
    ASSERT_TRUE(QFile::link(path("real/note.vnote"), path("link.vnote")));
    writeFileAtomically(path("link.vnote"), "new");
    QFile target(path("real/note.vnote"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "new");
    EXPECT_TRUE(QFileInfo(path("link.vnote")).isSymLink());

    ASSERT_TRUE(QFile::link(path("elsewhere/loot"), path("dangling.vnote")));
    try {
        writeFileAtomically(path("dangling.vnote"), "secret");
        FAIL() << "wrote through a dangling link";
    } catch (const FileError& e) {
        EXPECT_EQ(e.fault().kind, os::FileFault::danglingLink) << e.what();
        EXPECT_EQ(e.access(), FileError::Access::writing);
    }
    EXPECT_FALSE(QFile::exists(path("elsewhere/loot")));
}

} // namespace
} // namespace veilnote
