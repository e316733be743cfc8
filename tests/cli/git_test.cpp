// Documents in a real git repository set up as the manual says: git shows their history as text
// through `veilnote-cli show` (its text conversion) and merges them through `veilnote-cli merge`
// (its merge driver). Each test has a home of its own, and no system configuration is read.
#include "veilnote/document/document_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace veilnote {
namespace {

// The initial -1 is also what a crashed program gets, and it matches no status that the tests
// expect.
struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// Git starts veilnote-cli by itself here, so the tests check the settings and the program
// together. Repositories, password file and global git settings all lie under home_, which run()
// passes on as HOME.
class GitSync : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test's body from running, so a machine without git reports
        // the tests as skipped and not as failed.
        if (QLatin1String(VEILNOTE_GIT).isEmpty()) {
            GTEST_SKIP() << "git is not installed (scripts/bootstrap --tests installs it)";
        }
        QFile password(home_.filePath(".veilnote-password"));
        ASSERT_TRUE(password.open(QIODevice::WriteOnly));
        password.write("pw\n");
        password.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // A new repository in the home, its documents set up for Veilnote.
    QString newRepository(const QString& name) const {
        QString path = home_.filePath(name);
        QDir().mkpath(path);
        // The branch is named explicitly because git's default name depends on its version and
        // settings, and the tests later check out "main".
        EXPECT_EQ(git(path, {"init", "-q", "-b", "main"}).exitCode, 0);
        QFile attributes(path + "/.gitattributes");
        EXPECT_TRUE(attributes.open(QIODevice::WriteOnly));
        // The attribute only names a driver; the commands behind the name "veilnote" come from the
        // settings below. Git does not carry those settings in commits, so each repository needs
        // both parts.
        attributes.write("*.vnote diff=veilnote merge=veilnote\n");
        // Closed by hand so that the line is on disk before `git add` reads the file.
        attributes.close();
        // Git replaces %O, %A and %B with files holding the ancestor, our version and theirs, and
        // takes the result from %A. That fits a merge that writes over MINE, its second document,
        // and ends with a status other than 0 on a clash. Git runs these commands through a shell,
        // which expands ~ to HOME.
        for (const QStringList& setting :
             {QStringList{"diff.veilnote.textconv",
                          "veilnote-cli show --password-file ~/.veilnote-password"},
              QStringList{"merge.veilnote.name", "Veilnote documents"},
              QStringList{"merge.veilnote.driver",
                          "veilnote-cli merge --password-file ~/.veilnote-password %O %A %B"}}) {
            EXPECT_EQ(git(path, QStringList{"config"} + setting).exitCode, 0);
        }
        EXPECT_EQ(git(path, {"add", ".gitattributes"}).exitCode, 0);
        // This commit gives both branches a common ancestor even where the document itself has
        // none.
        EXPECT_EQ(git(path, {"commit", "-q", "-m", "Veilnote documents"}).exitCode, 0);
        return path;
    }

    Ran run(const QString& program, const QString& folder, const QStringList& arguments) const {
        // The environment starts out empty, so variables of whoever runs the tests, such as
        // GIT_DIR, cannot reach git.
        QProcessEnvironment environment;
        environment.insert("HOME", home_.path());
        // The settings name veilnote-cli without a path, so its folder comes first and the program
        // under test is found before an installed one.
        environment.insert("PATH", QFileInfo(QStringLiteral(VEILNOTE_CLI)).absolutePath() +
                                       ":/usr/bin:/bin");
        environment.insert("GIT_CONFIG_NOSYSTEM", "1");
        environment.insert("GIT_AUTHOR_NAME", "Veilnote Test");
        environment.insert("GIT_AUTHOR_EMAIL", "test@veilnote.invalid");
        environment.insert("GIT_COMMITTER_NAME", "Veilnote Test");
        environment.insert("GIT_COMMITTER_EMAIL", "test@veilnote.invalid");
        environment.insert("GIT_PAGER", "cat");
        // Keeps git's messages untranslated, since the tests look for "CONFLICT" and "Binary
        // files".
        environment.insert("LC_ALL", "C");
        const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
        // With an empty environment, a build with sanitizers would lose its options, so they are
        // handed on when set.
        for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (outer.contains(sanitizer)) {
                environment.insert(sanitizer, outer.value(sanitizer));
            }
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(program, arguments);
        // A program that tries to read its input finds the end at once instead of waiting until
        // the time runs out.
        process.closeWriteChannel();
        if (!process.waitForFinished(120000)) {
            ADD_FAILURE() << program.toStdString() << " did not finish";
        }
        // After a crash exitCode() means nothing, so -1 takes its place.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    Ran git(const QString& repository, const QStringList& arguments) const {
        return run(QStringLiteral(VEILNOTE_GIT), repository, arguments);
    }

    // Saves the document with this text (format 6 at the cheapest cost, so that each save and
    // each opening derives its key at once) and commits it.
    void commit(const QString& repository, const QString& text, const QString& message) const {
        VeilnoteDocument document;
        document.setPassword("pw", StrongFormat{1, 8, 1});
        document.plain = text;
        writeDocument(repository + "/notes.vnote", document);
        EXPECT_EQ(git(repository, {"add", "notes.vnote"}).exitCode, 0);
        const Ran committed = git(repository, {"commit", "-q", "-m", message});
        EXPECT_EQ(committed.exitCode, 0) << committed.err.toStdString();
    }

    // The document's text as `veilnote-cli show` prints it, which also proves it a container.
    QString textOf(const QString& repository) const {
        // Called after a clash as well: the file must still be a container, with the markers
        // inside its encrypted text.
        const Ran shown =
            run(QStringLiteral(VEILNOTE_CLI), repository,
                {"show", "--password-file", home_.filePath(".veilnote-password"), "notes.vnote"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        return shown.out;
    }

    // Removed with everything in it when the test's fixture is destroyed.
    QTemporaryDir home_;
};

constexpr const char* ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

TEST_F(GitSync, BranchesMergeThroughTheDriver) {
    // The merge runs on main, so onMain is "mine" and onBranch "theirs". With different lines,
    // main changes 9 and the branch 2; both are kept, git commits the merge and the status is
    // empty. In a conflict, "UU" means that both sides changed the document and "AA" that both
    // added it.
    const struct {
        const char* name;
        std::optional<QString> base; // nothing: each branch adds the document
        QString onMain;
        QString onBranch;
        int mergeExit;
        const char* status; // of the document after the merge
        QString merged;
    } cases[] = {
        {"different lines", ten, "1\n2\n3\n4\n5\n6\n7\n8\nnine\n10\n",
         "1\ntwo\n3\n4\n5\n6\n7\n8\n9\n10\n", 0, "", "1\ntwo\n3\n4\n5\n6\n7\n8\nnine\n10\n"},
        {"the same line", ten, "1\n2\n3\n4\nphone\n6\n7\n8\n9\n10\n",
         "1\n2\n3\n4\nlaptop\n6\n7\n8\n9\n10\n", 1, "UU notes.vnote\n",
         "1\n2\n3\n4\n<<<<<<< mine\nphone\n=======\nlaptop\n>>>>>>> theirs\n6\n7\n8\n9\n10\n"},
        {"added on both branches", std::nullopt, "x\nphone\n", "x\nlaptop\n", 1, "AA notes.vnote\n",
         "x\n<<<<<<< mine\nphone\n=======\nlaptop\n>>>>>>> theirs\n"},
    };
    int number = 0;
    for (const auto& c : cases) {
        // Each case gets a fresh repository, as a conflict leaves the previous one in the middle
        // of a merge.
        const QString repository = newRepository(QStringLiteral("repository-%1").arg(++number));
        if (c.base) {
            commit(repository, *c.base, "first");
        }
        ASSERT_EQ(git(repository, {"checkout", "-q", "-b", "laptop"}).exitCode, 0) << c.name;
        commit(repository, c.onBranch, "on the laptop");
        // Going back to main before the second commit makes the branches diverge. If main had no
        // commit of its own, git would simply move it forward and never call the driver.
        ASSERT_EQ(git(repository, {"checkout", "-q", "main"}).exitCode, 0) << c.name;
        commit(repository, c.onMain, "on the phone");
        const Ran merged = git(repository, {"merge", "-m", "merged", "laptop"});
        EXPECT_EQ(merged.exitCode, c.mergeExit)
            << c.name << ": " << merged.out.toStdString() << merged.err.toStdString();
        if (c.mergeExit != 0) {
            EXPECT_TRUE(merged.out.contains("CONFLICT"))
                << c.name << ": " << merged.out.toStdString();
        }
        EXPECT_EQ(git(repository, {"status", "--porcelain"}).out, QLatin1String(c.status))
            << c.name;
        EXPECT_EQ(textOf(repository), c.merged) << c.name;
    }
}

TEST_F(GitSync, TheHistoryReadsAsText) {
    const QString repository = newRepository("repository");
    commit(repository, ten, "first");
    commit(repository, "1\n2\n3\n4\n5\n6\n7\n8\nnine\n10\n", "nine in words");
    const Ran log = git(repository, {"log", "-p", "--", "notes.vnote"});
    ASSERT_EQ(log.exitCode, 0) << log.err.toStdString();
    EXPECT_TRUE(log.out.contains(" 8\n-9\n+nine\n 10\n")) << log.out.toStdString();
    EXPECT_TRUE(log.out.contains("@@ -0,0 +1,10 @@\n+1\n+2\n")) << log.out.toStdString();
    EXPECT_FALSE(log.out.contains("Binary files")) << log.out.toStdString();
}

} // namespace
} // namespace veilnote
