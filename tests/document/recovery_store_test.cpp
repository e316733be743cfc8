// Which recovery copies are offered: only the user's own, from a folder that writing would accept
// (a real folder of the user's that nobody else may write to), so that a copy planted by another
// user is never restored into a window.
#include "veilnote/document/recovery_store.h"

#include "scoped_umask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote {
namespace {

constexpr uid_t otherUser = 65534;

QByteArray name(const QString& path) {
    return QFile::encodeName(path);
}

class RecoveryCopies : public ::testing::Test {
protected:
    QString folder() const { return dir_.filePath(QStringLiteral("recovery")); }
    RecoveryStore store() const { return RecoveryStore(folder()); }
    QString document() const { return dir_.filePath(QStringLiteral("notes.vnote")); }
    // A copy of the document, and one of a never-saved document, as an editor that ended left.
    void leaveCopies() const {
        VeilnoteDocument copy;
        copy.setPassword(QStringLiteral("pw"));
        copy.plain = QStringLiteral("unsaved");
        store().write(store().copyFor(document()), copy);
        store().write(folder() + QStringLiteral("/untitled-999999-abc.vnote"), copy);
    }

    QTemporaryDir dir_;
};

TEST_F(RecoveryCopies, TheUsersOwnAreOfferedAndAnotherOneGoesBeside) {
    leaveCopies();
    EXPECT_EQ(store().copiesFor(document()), QStringList{store().copyFor(document())});
    EXPECT_EQ(store().abandonedUntitledCopies().size(), 1);
    const QString beside = store().besideCopyFor(document());
    EXPECT_NE(beside, store().copyFor(document()));
    VeilnoteDocument second;
    second.setPassword(QStringLiteral("pw"));
    store().write(beside, second);
    EXPECT_EQ(store().copiesFor(document()).size(), 2);
    EXPECT_TRUE(store().copiesFor(dir_.filePath(QStringLiteral("other.vnote"))).isEmpty());
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(name(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A copy holds what was typed and not saved: it is the owner's alone under any umask, and one
// written over a copy that others could read is the owner's alone again.
TEST_F(RecoveryCopies, CopiesAreTheOwnersAloneWhateverTheUmask) {
    VeilnoteDocument unsaved;
    unsaved.setPassword(QStringLiteral("pw"));
    unsaved.plain = QStringLiteral("unsaved");
    const QString copy = store().copyFor(document());
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask == 022 ? "umask 022" : "umask 077");
        QFile::remove(copy);
        const test::ScopedUmask umask(mask);
        store().write(copy, unsaved);
        EXPECT_EQ(modeOf(copy), 0600u);
        ASSERT_EQ(::chmod(name(copy).constData(), 0644), 0);
        store().write(copy, unsaved);
        EXPECT_EQ(modeOf(copy), 0600u);
    }
    EXPECT_EQ(store().copiesFor(document()), QStringList{copy});
}

// What another user could have put there is never offered.
TEST_F(RecoveryCopies, NothingIsOfferedFromAFolderThatWritingWouldRefuse) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to another user";
    }
    const struct {
        const char* name;
        std::function<void(const QString& folder)> spoil;
    } cases[] = {
        {"the folder is another user's",
         [](const QString& folder) {
             ASSERT_EQ(::chown(name(folder).constData(), otherUser, otherUser), 0);
         }},
        {"others may write to the folder",
         [](const QString& folder) {
             ASSERT_EQ(::chmod(name(folder).constData(), 0777), 0);
         }},
        {"the folder is a link to the user's own",
         [](const QString& folder) {
             const QString real = folder + QStringLiteral("-real");
             ASSERT_TRUE(QDir().rename(folder, real));
             ASSERT_EQ(::symlink(name(real).constData(), name(folder).constData()), 0);
         }},
        {"the copies are another user's",
         [](const QString& folder) {
             for (const QString& copy : QDir(folder).entryList(QDir::Files)) {
                 ASSERT_EQ(::chown(name(folder + QLatin1Char('/') + copy).constData(), otherUser,
                                   otherUser),
                           0);
             }
         }},
    };
    for (const auto& c : cases) {
        QDir(folder()).removeRecursively();
        QDir(folder() + QStringLiteral("-real")).removeRecursively();
        QFile::remove(folder());
        leaveCopies();
        c.spoil(folder());
        EXPECT_TRUE(store().copiesFor(document()).isEmpty()) << c.name;
        EXPECT_TRUE(store().abandonedUntitledCopies().isEmpty()) << c.name;
    }
}

} // namespace
} // namespace veilnote
