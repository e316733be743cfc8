// The saved versions of documents: kept as the exact encrypted bytes a save replaced, private to
// the user, found by the document's path and by their bytes, pruned by count and age; and never
// offered from a folder or a file another user could have put there. Each test has a home and a
// state folder of its own.
#include "veilnote/document/document_file.h"
#include "veilnote/document/version_history.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote {
namespace {

// Any id but that of the user running the tests will do. It is used as root alone, and chown takes
// the number without an account having to exist.
constexpr uid_t otherUser = 65534;

// The path as the bytes that the POSIX calls need. The result is a temporary: constData() of it
// may be passed to a call directly, but not stored.
QByteArray name(const QString& path) {
    return QFile::encodeName(path);
}

// The permission bits without the file type, or 0 if there is no such path, which fails a
// comparison with 0600 or 0700. With lstat a link shows its own mode and not that of its target.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(name(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The Z at the end makes it a UTC time, so the tests don't depend on the time zone of the machine.
QDateTime at(const char* utc) {
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODateWithMs);
}

class History : public ::testing::Test {
protected:
    // The default folder is worked out from these two variables, so they are set before a test
    // makes its VersionHistory. Without this the tests would write to and prune the real history
    // of whoever runs them.
    void SetUp() override {
        saved_ = {qgetenv("HOME"), qgetenv("XDG_STATE_HOME")};
        qputenv("HOME", name(dir_.filePath(QStringLiteral("home"))));
        qputenv("XDG_STATE_HOME", name(state()));
    }
    void TearDown() override {
        qputenv("HOME", saved_.first);
        qputenv("XDG_STATE_HOME", saved_.second);
    }
    QString state() const { return dir_.filePath(QStringLiteral("state")); }
    // Spelled out here and not asked of VersionHistory, so that the first test can compare the
    // two.
    QString folder() const { return state() + QStringLiteral("/veilnote/history"); }
    QString document(const char* file = "notes.vnote") const {
        return dir_.filePath(QString::fromLatin1(file));
    }
    // The bytes of a document saved with this text under this password.
    static QByteArray saved(const char* text, const char* password = "pw") {
        // Encrypts anew at each call, so the same text gives other bytes the next time. A test
        // that looks a version up by its bytes has to keep the array.
        VeilnoteDocument document;
        document.setPassword(QString::fromLatin1(password));
        document.plain = QString::fromUtf8(text);
        return document.fileContents();
    }
    // Keeps the order of the list, so comparing the result also checks that the newest version
    // comes first.
    static QStringList times(const QList<VersionHistory::Version>& versions) {
        QStringList times;
        for (const VersionHistory::Version& version : versions) {
            times.append(version.kept.toString(Qt::ISODateWithMs));
        }
        return times;
    }

    // Holds the home and state folders and removes them with the fixture. It is a member, so it
    // exists before SetUp asks it for paths.
    QTemporaryDir dir_;
    std::pair<QByteArray, QByteArray> saved_;
};

TEST_F(History, TheFolderIsInTheUsersStateFolder) {
    EXPECT_EQ(VersionHistory::defaultFolder(), folder());
    // A relative XDG_STATE_HOME is ignored.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(VersionHistory::defaultFolder(),
              dir_.filePath(QStringLiteral("home/.local/state/veilnote/history")));
    // With the variable unset the folder is the same as with a relative one: .local/state under
    // HOME.
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(VersionHistory::defaultFolder(),
              dir_.filePath(QStringLiteral("home/.local/state/veilnote/history")));
}

// What is kept is the container the save replaced, byte for byte: an ordinary document under its
// password, readable by the user alone, under a name that does not give the document's.
TEST_F(History, AVersionIsTheReplacedDocumentPrivateAndNamelessly) {
    const VersionHistory history;
    const QByteArray first = saved("first text");
    const QByteArray second = saved("second text");
    history.keep(document(), first, at("2026-01-02T10:00:00.000Z"));
    // The milliseconds, 250 here, must survive being stored, as the list below expects them back.
    const VersionHistory::Version kept =
        history.keep(document(), second, at("2026-01-02T11:30:00.250Z"));
    // A second document in the same folder, whose version must not turn up among those of the
    // first.
    history.keep(document("other.vnote"), saved("other"), at("2026-01-02T12:00:00.000Z"));

    const QList<VersionHistory::Version> versions = history.versions(document());
    EXPECT_EQ(times(versions),
              (QStringList{"2026-01-02T11:30:00.250Z", "2026-01-02T10:00:00.000Z"}));
    EXPECT_EQ(versions.front().path, kept.path);
    EXPECT_EQ(history.read(versions[0]), second);
    EXPECT_EQ(history.read(versions[1]), first);
    // A version opens through the ordinary reader with the password it was saved under, so it can
    // be rescued from the folder without the history.
    VeilnoteDocument reopened = readDocument(versions[1].path);
    reopened.decrypt(QStringLiteral("pw"));
    EXPECT_EQ(reopened.plain, QStringLiteral("first text"));

    EXPECT_EQ(modeOf(folder()), 0700u);
    // Hidden files are listed too, so anything kept under a dotted name must be just as private.
    for (const QString& file : QDir(folder()).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_EQ(modeOf(folder() + QLatin1Char('/') + file), 0600u) << file.toStdString();
        EXPECT_FALSE(file.contains(QLatin1String("notes"))) << file.toStdString();
        EXPECT_FALSE(file.contains(QLatin1String("other"))) << file.toStdString();
    }
    EXPECT_EQ(history.versions(document("other.vnote")).size(), 1);
    EXPECT_TRUE(history.versions(document("never.vnote")).isEmpty());
}

// Two saves in one millisecond keep both, the later first; the same bytes twice are one version.
TEST_F(History, OneVersionForEachReplacedContainer) {
    const VersionHistory history;
    const QDateTime when = at("2026-03-29T01:30:00.000Z");
    history.keep(document(), saved("a"), when);
    history.keep(document(), saved("b"), when);
    const QByteArray c = saved("c");
    const VersionHistory::Version third = history.keep(document(), c, when);
    // The bytes equal the newest version, so nothing is added a minute later: the existing version
    // is returned, and it keeps its first time, as the loop below checks.
    EXPECT_EQ(history.keep(document(), c, when.addSecs(60)).path, third.path);

    const QList<VersionHistory::Version> versions = history.versions(document());
    // Ends the test on another count, since versions[0] is read next.
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(history.read(versions[0]), c);
    for (const VersionHistory::Version& version : versions) {
        EXPECT_EQ(version.kept, when);
    }
}

// The common ancestor of a merge: the version holding the bytes the editor last read or wrote.
TEST_F(History, TheVersionHoldingGivenBytes) {
    const VersionHistory history;
    const QByteArray older = saved("older");
    const QByteArray newer = saved("newer");
    history.keep(document(), older, at("2026-01-01T00:00:00.000Z"));
    history.keep(document(), newer, at("2026-01-02T00:00:00.000Z"));
    history.keep(document("other.vnote"), saved("other"), at("2026-01-03T00:00:00.000Z"));

    const auto found = history.versionHolding(document(), older);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->kept, at("2026-01-01T00:00:00.000Z"));
    EXPECT_EQ(history.versionHolding(document(), newer)->kept, at("2026-01-02T00:00:00.000Z"));
    // The same text saved again is another container, so it is not found: the search goes by the
    // encrypted bytes, not by what they say.
    EXPECT_FALSE(history.versionHolding(document(), saved("older")));
    EXPECT_FALSE(history.versionHolding(document("other.vnote"), older));
    QByteArray changed = older;
    // Flips one bit of the last byte. The length and the bytes before it stay the same, so a
    // search that compared less than the whole would wrongly find it.
    changed[changed.size() - 1] = static_cast<char>(changed[changed.size() - 1] ^ 1);
    EXPECT_FALSE(history.versionHolding(document(), changed));
}

// Of each document, what is past its newest few or too old goes; the others stay.
TEST_F(History, PruningKeepsTheNewestFewOfEachDocument) {
    const struct {
        const char* name;
        std::function<void(const VersionHistory&)> prune;
        const char* notes; // the versions of notes.vnote left, by their days before now
        int others;        // how many of other.vnote's
    } cases[] = {
        {"the defaults", [](const VersionHistory& h) { h.prune(); }, "1 2 10 89", 3},
        {"at most two", [](const VersionHistory& h) { h.prune(2); }, "1 2", 2},
        {"a week", [](const VersionHistory& h) { h.prune(20, std::chrono::days(7)); }, "1 2", 1},
        {"none", [](const VersionHistory& h) { h.prune(0); }, "", 0},
    };
    // Pruning without a given time goes by a clock read a little later than this one, so no
    // version lies right at a limit; 89 and 91 leave a day on either side.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& c : cases) {
        // Starts each row with an empty folder, as the row before has pruned it.
        QDir(folder()).removeRecursively();
        const VersionHistory history;
        for (const int days : {400, 91, 89, 10, 2, 1}) {
            // Encrypted anew at each turn, so the equal texts are not taken for one version.
            history.keep(document(), saved("n"), now.addDays(-days));
        }
        for (const int days : {60, 20, 3}) {
            history.keep(document("other.vnote"), saved("o"), now.addDays(-days));
        }
        c.prune(history);
        QStringList notes;
        for (const VersionHistory::Version& version : history.versions(document())) {
            notes.append(QString::number(version.kept.daysTo(now)));
        }
        EXPECT_EQ(notes.join(' ').toStdString(), c.notes) << c.name;
        EXPECT_EQ(history.versions(document("other.vnote")).size(), c.others) << c.name;
    }
}

// The link leads to a folder of the user's own, in the right place, and is refused all the same:
// the history folder must be a real one.
TEST_F(History, AFolderThatIsNotTheUsersOwnIsRefused) {
    ASSERT_TRUE(QDir().mkpath(state() + QStringLiteral("/veilnote/elsewhere")));
    // The target is relative and is resolved from the folder that holds the link, so it means
    // state/veilnote/elsewhere.
    ASSERT_EQ(::symlink("elsewhere", name(folder()).constData()), 0);
    const VersionHistory history;
    try {
        history.keep(document(), saved("text"));
        // Records the failure without ending the test, so that the folder behind the link is still
        // checked.
        ADD_FAILURE() << "kept through a link";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::notOwnFolder);
        EXPECT_EQ(error.access(), FileError::Access::writing);
    }
    // The refusal must come before anything is written, or a file would be left behind the link.
    EXPECT_TRUE(QDir(state() + QStringLiteral("/veilnote/elsewhere")).isEmpty());
}

// What another user could have put there is never offered.
TEST_F(History, NothingIsOfferedThatAnotherUserCouldHavePut) {
    // Only root may give a file away, so without it the rows could not be set up.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to another user";
    }
    const struct {
        const char* name;
        std::function<void(const QString& folder)> spoil;
        // Whether a later keep must fail with notOwnFolder. That is so for a folder owned by
        // somebody else, while the other two rows must not raise it.
        bool keepRefused;
    } cases[] = {
        {"the folder is another user's",
         [](const QString& folder) {
             ASSERT_EQ(::chown(name(folder).constData(), otherUser, otherUser), 0);
         },
         true},
        {"others may write to the folder",
         [](const QString& folder) { ASSERT_EQ(::chmod(name(folder).constData(), 0777), 0); },
         false},
        {"the versions are another user's",
         [](const QString& folder) {
             for (const QString& file : QDir(folder).entryList(QDir::Files)) {
                 ASSERT_EQ(::chown(name(folder + QLatin1Char('/') + file).constData(), otherUser,
                                   otherUser),
                           0);
             }
         },
         false},
    };
    // Kept in a variable because versionHolding needs the very bytes that were stored.
    const QByteArray bytes = saved("text");
    for (const auto& c : cases) {
        QDir(folder()).removeRecursively();
        const VersionHistory history;
        history.keep(document(), bytes, at("2026-01-01T00:00:00.000Z"));
        c.spoil(folder());
        EXPECT_TRUE(history.versions(document()).isEmpty()) << c.name;
        EXPECT_FALSE(history.versionHolding(document(), bytes)) << c.name;
        // A limit of 0 would remove a version that can be offered. What is not offered must be
        // left alone as well, so the one file is still there afterwards.
        history.prune(0);
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1) << c.name;
        bool refused = false;
        try {
            // Other bytes than the version in the folder, so this is a new version to write and
            // not a repeat.
            history.keep(document(), saved("next"));
        } catch (const FileError& error) {
            refused = error.kind() == FileError::notOwnFolder;
        }
        EXPECT_EQ(refused, c.keepRefused) << c.name;
    }
}

} // namespace
} // namespace veilnote
