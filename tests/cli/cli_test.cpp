// veilnote-cli as scripts use it: command lines, files, exit codes and messages, and as an
// attacker or an unlucky user would use it.
#include "cli_fixture.h"
#include "costly_container.h"
#include "qt_containers.h"
#include "scoped_umask.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/key_cost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace veilnote {
namespace {

TEST_F(Cli, EncryptAndDecryptBesideTheFile) {
    put("notes.txt", "line one\nline two\n");
    CliRun r = withPassword("s3cret", {"encrypt", "notes.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(files(), (QStringList{"notes.txt", "notes.txt.sdat"}));

    // Replacing the existing notes.txt needs --force.
    put("notes.txt", "edited");
    r = withPassword("s3cret", {"decrypt", "notes.txt.sdat"});
    EXPECT_EQ(r.exitCode, 73);
    EXPECT_TRUE(r.err.contains("--force")) << r.err.toStdString();
    EXPECT_EQ(read("notes.txt"), "edited");

    r = withPassword("s3cret", {"--force", "decrypt", "notes.txt.sdat"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(read("notes.txt"), "line one\nline two\n");
}

// A container or a decrypted file the tool creates is the owner's alone, even under a umask that
// would let everyone read it (the tool inherits the test's); one it replaces with --force keeps
// the permissions it had.
TEST_F(Cli, NewOutputsAreTheOwnersAloneAndReplacedOnesKeepTheirPermissions) {
    put("notes.txt", "line one\n");
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask == 022 ? "umask 022" : "umask 077");
        QFile::remove(dir_.filePath("notes.txt.sdat"));
        QFile::remove(dir_.filePath("back.txt"));
        const test::ScopedUmask umask(mask);
        for (const QStringList& arguments :
             {QStringList{"encrypt", "notes.txt"},
              QStringList{"decrypt", "notes.txt.sdat", "-o", "back.txt"}}) {
            const CliRun r = withPassword("pw", arguments);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        EXPECT_EQ(modeOf("notes.txt.sdat"), 0600u);
        EXPECT_EQ(modeOf("back.txt"), 0600u);
        EXPECT_EQ(read("back.txt"), "line one\n");

        ASSERT_EQ(::chmod(QFile::encodeName(dir_.filePath("notes.txt.sdat")).constData(), 0640), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.filePath("back.txt")).constData(), 0644), 0);
        for (const QStringList& arguments :
             {QStringList{"--force", "encrypt", "notes.txt"},
              QStringList{"--force", "decrypt", "notes.txt.sdat", "-o", "back.txt"}}) {
            const CliRun r = withPassword("pw", arguments);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        EXPECT_EQ(modeOf("notes.txt.sdat"), 0640u);
        EXPECT_EQ(modeOf("back.txt"), 0644u);
    }
}

TEST_F(Cli, ZeroByteFileAndOtherOutput) {
    put("empty", {});
    ASSERT_EQ(withPassword("pw", {"encrypt", "-o", "box.sdat", "empty"}).exitCode, 0);
    ASSERT_EQ(withPassword("pw", {"decrypt", "box.sdat", "--output", "back"}).exitCode, 0);
    EXPECT_EQ(read("back"), QByteArray());
}

TEST_F(Cli, PasswordFromAFile) {
    put("data", "payload");
    put("pass", "from file\r\nsecond line is ignored");
    ASSERT_EQ(run({"--password-file", "pass", "encrypt", "data"}).exitCode, 0);
    ASSERT_EQ(withPassword("from file", {"decrypt", "data.sdat", "-o", "out"}).exitCode, 0);
    EXPECT_EQ(read("out"), "payload");
}

TEST_F(Cli, ShowPrintsTheDocument) {
    VeilnoteDocument document;
    document.setPassword("pw");
    document.plain = QString::fromUtf8("Grüße\nzweite Zeile");
    writeDocument(dir_.filePath("note.vnote"), document);
    const CliRun r = withPassword("pw", {"show", "note.vnote"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8("Grüße\nzweite Zeile"));
}

TEST_F(Cli, FailuresExitWithTheirCodeAndWriteNothing) {
    put("notes.txt", "text");
    ASSERT_EQ(withPassword("pw", {"encrypt", "notes.txt"}).exitCode, 0);
    put("v3.sdat", QByteArray("\x03\x00", 2));
    put("v6.sdat", QByteArray("\x06\x00", 2));
    put("short.sdat", QByteArray("\x05\x00"
                                 "0123456789abcdef",
                                 18));
    put("container", read("notes.txt.sdat"));
    put("binary", QByteArray("\xff\xfe\x00\x01", 4));
    ASSERT_EQ(withPassword("pw", {"encrypt", "binary"}).exitCode, 0);
    QFile::remove(dir_.filePath("binary"));

    const struct {
        const char* name;
        QStringList arguments;
        QString password;
        int exitCode;
        const char* message;
    } cases[] = {
        {"version 3", {"decrypt", "v3.sdat"}, "pw", 2, "old version"},
        {"version 6", {"decrypt", "v6.sdat"}, "pw", 3, "newer version"},
        {"engine error",
         {"decrypt", "short.sdat"},
         "pw",
         1,
         "Wrong password, or the file is damaged."},
        {"empty password", {"encrypt", "-o", "x.sdat", "notes.txt"}, "", 65, "must not be empty"},
        {"no extension", {"decrypt", "container"}, "pw", 73, "no extension"},
        {"output is input",
         {"decrypt", "-f", "-o", "notes.txt.sdat", "notes.txt.sdat"},
         "pw",
         73,
         "replace the chosen file"},
        {"missing input", {"encrypt", "missing.txt"}, "pw", 66, "no such file"},
        {"folder input", {"encrypt", "."}, "pw", 66, "not a regular file"},
        {"unwritable folder",
         {"encrypt", "-o", "notes.txt/x.sdat", "notes.txt"},
         "pw",
         73,
         "x.sdat"},
        {"not text", {"show", "binary.sdat"}, "pw", 5, "holds no text"},
        {"unknown option", {"--bogus", "encrypt", "notes.txt"}, "pw", 64, "bogus"},
        {"unknown command", {"scramble", "notes.txt"}, "pw", 64, "scramble"},
        {"missing file", {"encrypt"}, "pw", 64, "command and one file"},
        {"no command", {}, "pw", 64, "missing command"},
        {"password in two places",
         {"--password-file", "a", "encrypt", "notes.txt"},
         "pw",
         64,
         "not both"},
    };
    const QStringList before = files();
    for (const auto& c : cases) {
        expectRefused(c.name, withPassword(c.password, c.arguments), c.exitCode, c.message, before);
    }
    EXPECT_EQ(read("notes.txt"), "text");
}

// A digest that does not match (status 1) and padding that does not check out (status 4) must
// look the same from outside, or the tool becomes a padding oracle. All of the original format.
TEST_F(Cli, WrongPasswordAndDamageAreOneAnswer) {
    const QByteArray badPadding = test::badPaddingContainer();
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    std::free(decryptFromBuffer(reinterpret_cast<const unsigned char*>(badPadding.constData()),
                                static_cast<std::size_t>(badPadding.size()), "pw", &status,
                                &length));
    ASSERT_EQ(status, statusError);
    put("padding.sdat", badPadding);
    put("digest.sdat", test::badDigestContainer("pw"));
    put("notes.txt", "text");
    ASSERT_EQ(withPassword("right", {"--format", "5", "encrypt", "notes.txt"}).exitCode, 0);

    QStringList answers;
    for (const char* file : {"padding.sdat", "digest.sdat", "notes.txt.sdat"}) {
        const CliRun r = withPassword("pw", {"decrypt", file, "-o", "out"});
        EXPECT_EQ(r.exitCode, 1) << file;
        answers.append(r.err);
    }
    EXPECT_EQ(answers[0].toStdString(), answers[1].toStdString());
    EXPECT_EQ(answers[1].toStdString(), answers[2].toStdString());
    EXPECT_EQ(answers[0].toStdString(), "veilnote-cli: Wrong password, or the file is damaged.\n");
    EXPECT_FALSE(QFile::exists(dir_.filePath("out")));
}

// Decrypting into a pipe cannot be taken back: nothing of the original format may go out before
// the whole container has checked out. The container is long enough for the engine's threaded
// path.
TEST_F(Cli, ADamagedContainerSendsNoByteToAPipe) {
    put("big.bin", test::toQByteArray(test::randomBytes(3 << 20, 7)));
    ASSERT_EQ(withPassword("pw", {"--format", "5", "encrypt", "big.bin"}).exitCode, 0);
    QByteArray container = read("big.bin.sdat");
    for (const qsizetype at : {container.size() - 40, container.size() - 1, qsizetype{100000}}) {
        QByteArray damaged = container;
        damaged[at] = static_cast<char>(damaged[at] ^ 1);
        put("damaged.sdat", damaged);
        const CliRun r = withPassword("pw", {"decrypt", "-o", "/dev/stdout", "damaged.sdat"});
        EXPECT_EQ(r.exitCode, 1) << at;
        EXPECT_TRUE(r.out.isEmpty()) << at << ": " << r.out.size() << " bytes went out";
    }
    const CliRun good = withPassword("pw", {"decrypt", "-o", "/dev/stdout", "big.bin.sdat"});
    EXPECT_EQ(good.exitCode, 0);

    VeilnoteDocument document;
    document.setPassword("pw");
    document.plain = QString(300000, QChar(u'x'));
    writeDocument(dir_.filePath("long.vnote"), document);
    QByteArray note = read("long.vnote");
    note[note.size() - 20] = static_cast<char>(note[note.size() - 20] ^ 1);
    put("long.vnote", note);
    const CliRun shown = withPassword("pw", {"show", "long.vnote"});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_TRUE(shown.out.isEmpty());
}

// A container that another writer changes between the checking and the writing pass fails
// loudly: part of its text may have gone out, and the exit status must say so.
// Another process changes one bit of a container of the original format between the pass that
// checks it and the pass that writes it to a pipe: what goes out is only ever what was checked
// (a start of the text, unaltered), and the run fails loudly. Near the start and megabytes into
// the file.
TEST_F(Cli, AContainerChangedBetweenThePassesLetsNothingAlteredOut) {
    QByteArray text;
    for (int line = 0; text.size() < qsizetype{6} * 1024 * 1024; ++line) {
        text += QByteArray("LINE-") + QByteArray::number(line).rightJustified(7, '0') + '\n';
    }
    put("big.txt", text);
    ASSERT_EQ(withPassword("pw", {"--format", "5", "encrypt", "big.txt"}).exitCode, 0);
    for (const char* at : {"200", "-2000000"}) {
        const QStringList probe = probed("VEILNOTE_PROBE_CHANGE", dir_.filePath("big.txt.sdat"),
                                         {QStringLiteral("VEILNOTE_PROBE_CHANGE_AT=") + at});
        for (const QStringList& command :
             {QStringList{"decrypt", "-o", "/dev/stdout"}, QStringList{"show"}}) {
            const CliRun r = withPassword("pw", command + QStringList{"big.txt.sdat"}, probe);
            EXPECT_EQ(r.exitCode, 74) << at << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("changed while it was read")) << r.err.toStdString();
            EXPECT_TRUE(text.startsWith(r.out.toUtf8())) << at << ": altered text went out";
            // Put back as it was for the next run.
            ASSERT_EQ(
                withPassword("pw", {"--force", "--format", "5", "encrypt", "big.txt"}).exitCode, 0);
        }
    }
}

// What another user, a planted file or a broken password source can do to a run. Each row
// must end with its exit status and message and leave the files as they were.
TEST_F(Cli, HostileInputsAreRefused) {
    put("notes.txt", "secret text");
    ASSERT_EQ(withPassword("pw", {"encrypt", "notes.txt"}).exitCode, 0);
    QFile::remove(dir_.filePath("notes.txt"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("theirs"));
    ASSERT_TRUE(QFile::link(dir_.filePath("theirs/loot"), dir_.filePath("notes.txt")));
    put("nul-first", QByteArray("\0pw\n", 4));
    put("nul-inside", QByteArray("p\0w\n", 4));
    put("latin1", "\xff\xfe\n");
    put("stray", "\x80\x81\n");
    put("overlong", "\xc0\xaf\n");

    const struct {
        const char* name;
        QStringList arguments;
        QByteArray standardInput;
        int exitCode;
        const char* message;
    } cases[] = {
        {"dangling link as output",
         {"--password-fd", "0", "decrypt", "notes.txt.sdat"},
         "pw\n",
         73,
         "leads nowhere"},
        {"password file starting with NUL",
         {"--password-file", "nul-first", "encrypt", "-o", "a.sdat", "notes.txt.sdat"},
         {},
         65,
         "NUL byte"},
        {"password with NUL inside",
         {"--password-file", "nul-inside", "decrypt", "-o", "a", "notes.txt.sdat"},
         {},
         65,
         "NUL byte"},
        {"password descriptor with NUL",
         {"--password-fd", "0", "decrypt", "-o", "a", "notes.txt.sdat"},
         QByteArray("p\0w", 3),
         65,
         "NUL byte"},
        {"password not UTF-8 (Latin-1)",
         {"--password-file", "latin1", "encrypt", "-o", "a.sdat", "notes.txt.sdat"},
         {},
         65,
         "not UTF-8"},
        {"password not UTF-8 (stray bytes)",
         {"--password-fd", "0", "encrypt", "-o", "a.sdat", "notes.txt.sdat"},
         "\x80\x81\n",
         65,
         "not UTF-8"},
        {"password not UTF-8 (overlong)",
         {"--password-file", "overlong", "encrypt", "-o", "a.sdat", "notes.txt.sdat"},
         {},
         65,
         "not UTF-8"},
    };
    const QStringList before = files();
    for (const auto& c : cases) {
        expectRefused(c.name, run(c.arguments, c.standardInput), c.exitCode, c.message, before);
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath("theirs/loot")));
}

// A long password is read whole, to its last byte.
TEST_F(Cli, ALongPasswordCountsToItsLastByte) {
    put("data", "payload");
    QByteArray longPassword(1 << 20, 'a');
    longPassword[(1 << 20) - 1] = 'b';
    put("long", longPassword + "\n");
    longPassword[(1 << 20) - 1] = 'c';
    put("other", longPassword + "\n");
    ASSERT_EQ(run({"--password-file", "long", "encrypt", "data"}).exitCode, 0);
    EXPECT_EQ(run({"--password-file", "other", "decrypt", "-o", "out", "data.sdat"}).exitCode, 1);
    EXPECT_EQ(run({"--password-file", "long", "decrypt", "-o", "out", "data.sdat"}).exitCode, 0);
    EXPECT_EQ(read("out"), "payload");
}

TEST_F(Cli, AFileThatAppearsDuringTheRunIsKeptWithoutForce) {
    put("notes.txt", "text");
    const QStringList probe = probed("VEILNOTE_PROBE_APPEAR", dir_.filePath("out.sdat"));
    const CliRun kept = withPassword("pw", {"encrypt", "-o", "out.sdat", "notes.txt"}, probe);
    EXPECT_EQ(kept.exitCode, 73) << kept.err.toStdString();
    EXPECT_TRUE(kept.err.contains("--force")) << kept.err.toStdString();
    EXPECT_EQ(read("out.sdat"), "theirs");
    EXPECT_EQ(files().join(' ').toStdString(), "notes.txt out.sdat");

    QFile::remove(dir_.filePath("out.sdat"));
    const CliRun forced =
        withPassword("pw", {"--force", "encrypt", "-o", "out.sdat", "notes.txt"}, probe);
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_EQ(read("out.sdat").left(1), QByteArray("\x06", 1));
}

// In a shared folder such as /tmp another user plants the output name as a link into a folder
// of theirs. Making a link of another user needs root.
TEST_F(Cli, ALinkPlantedByAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a link to another user";
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir("shared"));
    ASSERT_EQ(::chmod(dir_.filePath("shared").toLocal8Bit().constData(), 01777), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("theirs"));
    put("shared/report.txt", "secret text");
    ASSERT_EQ(withPassword("pw", {"encrypt", "shared/report.txt"}).exitCode, 0);
    QFile::remove(dir_.filePath("shared/report.txt"));
    ASSERT_TRUE(QFile::link(dir_.filePath("theirs/loot"), dir_.filePath("shared/report.txt")));
    ASSERT_EQ(::lchown(dir_.filePath("shared/report.txt").toLocal8Bit().constData(), 65534, 65534),
              0);
    for (const QStringList& force : {QStringList{}, QStringList{"--force"}}) {
        const CliRun r =
            withPassword("pw", force + QStringList{"decrypt", "shared/report.txt.sdat"});
        EXPECT_EQ(r.exitCode, 73) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("owned by another user")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath("theirs/loot")));
}

// A full file system says so, and leaves no partial file. Needs a small file system of its
// own, mounted in a private mount namespace.
TEST_F(Cli, AFullDiskSaysSoAndLeavesNothing) {
    put("big.bin", test::toQByteArray(test::randomBytes(1 << 20, 3)));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("small"));
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    const QString script =
        QStringLiteral("mount -t tmpfs -o size=64k tmpfs small || exit 77; "
                       "echo pw | \"$0\" --password-fd 0 encrypt -o small/big.sdat big.bin; "
                       "status=$?; ls -A small; exit $status");
    process.start("unshare", {"-m", "sh", "-c", script, VEILNOTE_CLI});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    if (process.exitCode() == 77 || process.exitStatus() != QProcess::NormalExit ||
        err.contains("unshare")) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    EXPECT_EQ(process.exitCode(), 73);
    EXPECT_TRUE(err.contains("No space left on device")) << err.toStdString();
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.isEmpty()) << "left behind: " << out.toStdString();
}

// passwd writes the document under the new password in one step; only the new one opens it.
TEST_F(Cli, PasswdChangesThePasswordOrNothing) {
    VeilnoteDocument document;
    document.setPassword("old");
    document.plain = "kept text";
    writeDocument(dir_.filePath("note.vnote"), document);
    const QByteArray before = read("note.vnote");

    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        int exitCode;
    } refused[] = {
        {"wrong current password",
         {"--password-fd", "0", "--new-password-fd", "0"},
         "bad\nnew\n",
         1},
        {"empty new password", {"--password-fd", "0", "--new-password-fd", "0"}, "old\n\n", 65},
        {"new password not UTF-8",
         {"--password-fd", "0", "--new-password-fd", "0"},
         "old\n\xff\n",
         65},
        {"an output makes no sense", {"--password-fd", "0", "-o", "x"}, "old\n", 64},
    };
    for (const auto& c : refused) {
        const CliRun r = run(c.arguments + QStringList{"passwd", "note.vnote"}, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(read("note.vnote"), before) << c.name;
    }

    // Both passwords on one stream, one line each.
    CliRun r =
        run({"--password-fd", "0", "--new-password-fd", "0", "passwd", "note.vnote"}, "old\nnew\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(files().join(' ').toStdString(), "note.vnote") << "nothing left beside it";
    EXPECT_EQ(withPassword("old", {"show", "note.vnote"}).exitCode, 1);
    r = withPassword("new", {"show", "note.vnote"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "kept text");

    // From files, too.
    put("current", "new\n");
    put("next", "newer\n");
    ASSERT_EQ(
        run({"--password-file", "current", "--new-password-file", "next", "passwd", "note.vnote"})
            .exitCode,
        0);
    EXPECT_EQ(withPassword("newer", {"show", "note.vnote"}).out, "kept text");
}

// passwd moves a document to the stronger format and back in place, and otherwise keeps the
// format it has.
TEST_F(Cli, PasswdKeepsOrChangesTheFormat) {
    VeilnoteDocument document;
    document.setPassword("one");
    document.plain = QString::fromUtf8("Grüße, kept");
    writeDocument(dir_.filePath("note.vnote"), document);
    const auto passwd = [&](const QStringList& format, const char* from, const char* to) {
        return run(QStringList{"--password-fd", "0", "--new-password-fd", "0"} + format +
                       QStringList{"passwd", "note.vnote"},
                   QByteArray(from) + '\n' + to + '\n');
    };
    const struct {
        const char* name;
        QStringList format;
        const char* from;
        const char* to;
        char version;
    } steps[] = {
        {"kept: the original", {}, "one", "two", 5},
        {"upgraded", {"--format", "6"}, "two", "three", 6},
        {"kept: the stronger", {}, "three", "four", 6},
        {"back", {"--format", "5"}, "four", "five", 5},
    };
    for (const auto& step : steps) {
        const CliRun r = passwd(step.format, step.from, step.to);
        ASSERT_EQ(r.exitCode, 0) << step.name << ": " << r.err.toStdString();
        EXPECT_EQ(read("note.vnote").at(0), step.version) << step.name;
        const CliRun shown = withPassword(step.to, {"show", "note.vnote"});
        EXPECT_EQ(shown.out, QString::fromUtf8("Grüße, kept")) << step.name;
    }
    EXPECT_EQ(files().join(' ').toStdString(), "note.vnote") << "nothing left beside it";
}

// A signal that ends the program (a logout, Ctrl+C, a closed terminal) removes the temporary
// file beside the output first: nothing of the plaintext or of a half-made document stays, on
// a file system without unnamed temporary files too. The program still ends by that signal.
TEST_F(Cli, ASignalLeavesNoTemporaryBehind) {
    VeilnoteDocument document;
    document.setPassword("old");
    document.plain = "kept text";
    const QByteArray secret(qsizetype{3} * 1024 * 1024, 's');
    const QStringList noTmpfile{QStringLiteral("VEILNOTE_PROBE_NO_TMPFILE=1")};
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        const char* when;
        int signal;
        QStringList more;
    } cases[] = {
        {"decrypt, SIGTERM",
         {"decrypt", "secret.bin.sdat", "-o", "out.txt"},
         "pw\n",
         "sync",
         SIGTERM,
         noTmpfile},
        {"decrypt, SIGINT",
         {"decrypt", "secret.bin.sdat", "-o", "out.txt"},
         "pw\n",
         "sync",
         SIGINT,
         noTmpfile},
        {"decrypt, SIGHUP",
         {"decrypt", "secret.bin.sdat", "-o", "out.txt"},
         "pw\n",
         "sync",
         SIGHUP,
         noTmpfile},
        {"encrypt",
         {"encrypt", "secret.bin", "-o", "again.sdat"},
         "pw\n",
         "sync",
         SIGTERM,
         noTmpfile},
        {"passwd at the final rename",
         {"--new-password-fd", "0", "passwd", "note.vnote"},
         "old\nnew\n",
         "rename",
         SIGTERM,
         {}},
        {"passwd at the final rename, no unnamed files",
         {"--new-password-fd", "0", "passwd", "note.vnote"},
         "old\nnew\n",
         "rename",
         SIGHUP,
         noTmpfile},
    };
    put("secret.bin", secret);
    ASSERT_EQ(withPassword("pw", {"encrypt", "secret.bin"}).exitCode, 0);
    writeDocument(dir_.filePath("note.vnote"), document);
    const QStringList before = files();
    const QByteArray note = read("note.vnote");
    for (const auto& c : cases) {
        const CliRun r = run(QStringList{"--password-fd", "0"} + c.arguments, c.input,
                             probed("VEILNOTE_PROBE_SIGNAL",
                                    QStringLiteral("%1:%2").arg(c.when).arg(c.signal), c.more));
        EXPECT_EQ(r.signal, c.signal) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(files().join(' ').toStdString(), before.join(' ').toStdString()) << c.name;
        EXPECT_EQ(read("note.vnote"), note) << c.name;
    }
}

// A real file system without unnamed files (bindfs, FUSE), where the output is written under a
// name beside its place: whatever signal ends veilnote-cli mid-decrypt, the plaintext written so
// far goes with it. FUSE hides a file removed while still open (".fuse_hidden…") until the
// descriptor's release reaches it, which the kernel sends after the process has gone; so the
// check waits for the folder to empty, and fails only if something stays.
TEST_F(Cli, AnyEndingSignalLeavesNoPlaintextWhereTemporariesHaveNames) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty() ||
        !QFile::exists(QStringLiteral("/dev/fuse"))) {
        GTEST_SKIP() << "needs root, bindfs and /dev/fuse";
    }
    const QString backing = dir_.filePath(QStringLiteral("backing"));
    const QString mounted = dir_.filePath(QStringLiteral("fuse"));
    ASSERT_TRUE(QDir().mkpath(backing) && QDir().mkpath(mounted));
    ASSERT_EQ(QProcess::execute(QStringLiteral("bindfs"), {backing, mounted}), 0);
    struct Unmount {
        QString at;
        ~Unmount() { QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), at}); }
    } unmount{mounted};

    put("secret.bin", QByteArray(qsizetype{2} * 1024 * 1024, 's'));
    ASSERT_EQ(withPassword("pw", {"encrypt", "secret.bin"}).exitCode, 0);
    struct Watch {
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        int get() const { return fd; }
        ~Watch() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } const changes;
    ASSERT_GE(changes.get(), 0);
    ASSERT_GE(::inotify_add_watch(changes.get(), QFile::encodeName(backing).constData(),
                                  IN_DELETE | IN_MOVED_FROM),
              0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF}) {
        const CliRun r =
            withPassword("pw", {"decrypt", "secret.bin.sdat", "-o", "fuse/out.txt"},
                         probed("VEILNOTE_PROBE_SIGNAL", QStringLiteral("sync:%1").arg(signal)));
        EXPECT_EQ(r.signal, signal) << sigabbrev_np(signal) << ": " << r.err.toStdString();
        const auto left = [&] {
            return QDir(backing).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        // Each removal in the folder is an event; a minute without one while something is
        // left means it stays.
        while (!left().isEmpty()) {
            pollfd removed{changes.get(), POLLIN, 0};
            if (::poll(&removed, 1, 60'000) != 1) {
                break;
            }
            char events[4096];
            (void)!::read(changes.get(), events, sizeof events);
        }
        EXPECT_EQ(left(), QStringList{}) << sigabbrev_np(signal);
    }
}

// Root decrypting over another user's file (--force) does not hand the plaintext to them, nor
// leave it readable as they chose: it becomes root's alone, as a new file would, even under a
// umask that would let everyone read it.
TEST_F(Cli, PlaintextWrittenOverAnotherUsersFileBecomesTheWriters) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act on another user's file";
    }
    put("small", "plaintext");
    ASSERT_EQ(withPassword("pw", {"encrypt", "small", "-o", "small.sdat"}).exitCode, 0);
    put("out", "theirs");
    const QByteArray out = QFile::encodeName(dir_.filePath("out"));
    ASSERT_EQ(::chown(out.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(out.constData(), 06777), 0);
    const CliRun r = [&] {
        const test::ScopedUmask umask(022);
        return withPassword("pw", {"--force", "-o", "out", "decrypt", "small.sdat"});
    }();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(out.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read("out"), "plaintext");
}

// info describes containers only: anything else ends with a reason and a failing status.
TEST_F(Cli, InfoRefusesWhatIsNoContainer) {
    const struct {
        const char* name;
        QByteArray contents;
        int exitCode;
        const char* said;
    } cases[] = {
        {"a text file", "Dear Sir,\n", 3, "not a Veilnote document"},
        {"an old version", QByteArray("\x03\x00", 2), 2, "old version"},
        {"one byte of version 5", QByteArray("\x05", 1), 1, "cut short"},
        {"version 4 without its salt", QByteArray("\x04\x00salt", 6), 1, "cut short"},
        {"empty", {}, 1, "not a container"},
    };
    for (const auto& c : cases) {
        put("file", c.contents);
        const CliRun r = run({"info", "file"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.toStdString();
    }
}

// A password file that is missing is an input that is missing, whatever the output.
TEST_F(Cli, InputsAreCheckedBeforeOutputs) {
    put("notes.txt", "text");
    put("notes.txt.sdat", "in the way");
    const CliRun r = run({"--password-file", "nowhere", "encrypt", "notes.txt"});
    EXPECT_EQ(r.exitCode, 66) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nowhere")) << r.err.toStdString();
    EXPECT_EQ(read("notes.txt.sdat"), "in the way");
}

// root changing (or saving) alice's private document leaves it alice's: she is not locked out.
TEST_F(Cli, PasswdKeepsTheDocumentsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act on another user's document";
    }
    VeilnoteDocument document;
    document.setPassword("old");
    document.plain = "alice's";
    writeDocument(dir_.filePath("note.vnote"), document);
    const QByteArray path = QFile::encodeName(dir_.filePath("note.vnote"));
    ASSERT_EQ(::chown(path.constData(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    ASSERT_EQ(
        run({"--password-fd", "0", "--new-password-fd", "0", "passwd", "note.vnote"}, "old\nnew\n")
            .exitCode,
        0);
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 1234u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(withPassword("new", {"show", "note.vnote"}).out, "alice's");
}

// At the password prompt echo is off; Ctrl+C, Ctrl+\ or a hang-up then ends the tool and leaves
// the terminal (a real pty) as it was, echo on.
TEST_F(Cli, AnInterruptAtThePromptLeavesTheTerminalAsItWas) {
    put("notes.txt", "text");
    const struct {
        const char* name;
        char key; // typed at the prompt; none: the terminal hangs up
        int signal;
    } interrupts[] = {
        {"Ctrl+C", '\x03', SIGINT}, {"Ctrl+\\", '\x1c', SIGQUIT}, {"hang-up", 0, SIGHUP}};
    for (const auto& interrupt : interrupts) {
        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(dir_.path().toLocal8Bit().constData()) == 0) {
                ::execl(VEILNOTE_CLI, "veilnote-cli", "encrypt", "notes.txt", nullptr);
            }
            ::_exit(127);
        }
        const auto echoing = [terminal] {
            termios settings{};
            return ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
        };
        // The prompt is up once echo is off (looked at until it is, or half a minute has gone).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool prompting = false;
        while (!(prompting = !echoing()) && std::chrono::steady_clock::now() < giveUp) {
            ::usleep(10000);
        }
        EXPECT_TRUE(prompting) << interrupt.name;
        if (interrupt.key != 0) {
            EXPECT_EQ(::write(terminal, &interrupt.key, 1), 1);
        } else {
            ::kill(child, SIGHUP);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == interrupt.signal) << interrupt.name;
        EXPECT_TRUE(echoing()) << interrupt.name << ": the terminal was left without echo";
        ::close(terminal);
    }
}

TEST_F(Cli, NoTerminalAndNoPasswordOptionIsAnError) {
    put("notes.txt", "text");
    // Run from a terminal, the tool would ask on it; this checks the case without one.
    if (QFile tty("/dev/tty"); tty.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "a terminal is attached";
    }
    const CliRun r = run({"encrypt", "notes.txt"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_TRUE(r.err.contains("--password-fd"));
}

// The stronger format: written on request, described without a password, read back, and sent
// to a pipe in one pass, each chunk once verified.
TEST_F(Cli, TheStrongerFormatOnRequest) {
    const QByteArray text = QByteArray("chunked text ").repeated(12000); // three chunks
    put("notes.txt", text);
    ASSERT_EQ(withPassword("pw", {"--format", "6", "encrypt", "notes.txt"}).exitCode, 0);
    const QByteArray container = read("notes.txt.sdat");
    EXPECT_EQ(container.left(3), QByteArray("\x06\x56\x01", 3));

    CliRun r = run({"info", "notes.txt.sdat"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* line :
         {"version: 6\n", "Argon2id", "memory: 262144 KiB\n", "passes: 3\n", "lanes: 4\n"}) {
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << r.out.toStdString();
    }
    r = withPassword("pw", {"decrypt", "notes.txt.sdat", "-o", "back.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(read("back.txt"), text);

    // Damage in the last chunk: the two chunks before it have gone out, and the run fails
    // saying the password was right and where the damage begins.
    QByteArray damaged = container;
    damaged[damaged.size() - 5] = static_cast<char>(damaged[damaged.size() - 5] ^ 1);
    put("damaged.sdat", damaged);
    r = withPassword("pw", {"decrypt", "-o", "/dev/stdout", "damaged.sdat"});
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("password is right") && r.err.contains("128 KiB"))
        << r.err.toStdString();
    EXPECT_EQ(r.out.toUtf8(), text.left(qsizetype{2} * 65536));
    r = withPassword("wrong", {"decrypt", "-o", "/dev/stdout", "notes.txt.sdat"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());

    put("plain.txt", "x");
    ASSERT_EQ(withPassword("pw", {"--format", "5", "encrypt", "plain.txt"}).exitCode, 0);
    r = run({"info", "plain.txt.sdat"});
    EXPECT_TRUE(r.out.startsWith("version: 5\n")) << r.out.toStdString();
    // Cut inside its header: said so, not taken for an unknown suite.
    put("cut.sdat", container.left(50));
    r = run({"info", "cut.sdat"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cut short")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("unknown")) << r.out.toStdString();

    const QStringList before = files();
    const struct {
        const char* name;
        QStringList arguments;
        const char* message;
    } misuses[] = {
        {"format 7", {"--format", "7", "encrypt", "notes.txt"}, "--format is 5 or 6"},
        {"format for decrypt",
         {"--format", "6", "decrypt", "notes.txt.sdat"},
         "encrypt and passwd only"},
        {"info with a password", {"--password-fd", "0", "info", "notes.txt.sdat"}, "no password"},
    };
    for (const auto& misuse : misuses) {
        expectRefused(misuse.name, run(misuse.arguments), 64, misuse.message, before);
    }
}

// Another user's file asks for 4 GiB and 16 passes: minutes of work and most of the memory.
// Without --allow-cost nothing is derived, before the password is even asked for; with it, the
// key is derived (a cheap one here, above the usual passes) and the file judged as any other.
TEST_F(Cli, AKeyAskingFarMoreThanVeilnoteWritesIsDerivedOnlyWhenAllowed) {
    put("hostile.vnote", test::mostCostlyContainer());
    put("cheap.sdat", test::containerAsking(1, 64, 13));
    const QStringList before = files();
    for (const QStringList& arguments :
         {QStringList{"show", "hostile.vnote"}, QStringList{"passwd", "hostile.vnote"},
          QStringList{"decrypt", "-o", "out.txt", "hostile.vnote"},
          QStringList{"decrypt", "-o", "/dev/stdout", "hostile.vnote"}}) {
        const CliRun r = run(arguments); // no password given: it is not asked for
        expectRefused(qPrintable(arguments.join(' ')), r, 6, "--allow-cost", before);
        // The time as this machine takes it: its threads run lanes side by side.
        const QString time = QStringLiteral("4 GiB of memory and about %1 seconds")
                                 .arg(costNeedingConsent(test::mostCostlyContainer())->seconds);
        EXPECT_TRUE(r.err.contains(time)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const CliRun refused = withPassword("pw", {"decrypt", "-o", "out.txt", "cheap.sdat"});
    expectRefused("cheap", refused, 6, "--allow-cost", before);
    const CliRun allowed =
        withPassword("pw", {"--allow-cost", "decrypt", "-o", "out.txt", "cheap.sdat"});
    expectRefused("allowed", allowed, 1, "", before);
    expectRefused("encrypt", run({"--allow-cost", "encrypt", "cheap.sdat"}), 64, "--allow-cost",
                  before);
}

// encrypt writes the stronger format unless asked for the original one; --format 6 is taken too.
TEST_F(Cli, EncryptWritesFormat6UnlessAskedFor5) {
    put("notes.txt", "text");
    const char* const password = "correct horse battery staple";
    const struct {
        QStringList format;
        char version;
    } cases[] = {{{}, 6}, {{"--format", "6"}, 6}, {{"--format", "5"}, 5}};
    for (const auto& c : cases) {
        const CliRun r =
            withPassword(password, c.format + QStringList{"-f", "encrypt", "notes.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(read("notes.txt.sdat").at(0), c.version) << c.format.join(' ').toStdString();
        EXPECT_EQ(withPassword(password, {"decrypt", "-o", "/dev/stdout", "notes.txt.sdat"}).out,
                  "text");
    }
}

// A new password one graphics card could guess within a day, under the key of the format it is
// written in, is said so on standard error in the user's language, and used all the same; a
// strong one is not remarked on. Dates take minutes against format 6, an instant against 5.
TEST_F(Cli, AWeakNewPasswordIsSaidSoAndUsedAllTheSame) {
    put("notes.txt", "text");
    VeilnoteDocument document;
    document.setPassword("old");
    document.plain = "kept text";
    writeDocument(dir_.filePath("note.vnote"), document);
    const QStringList german{"LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="};
    const QStringList encrypt{"--password-fd", "0", "-f", "encrypt", "notes.txt"};
    const QStringList passwd{"--password-fd", "0",         "--new-password-fd", "0",
                             "passwd",        "note.vnote"};
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        QStringList environment;
        const char* said; // all of standard error
    } cases[] = {
        {"encrypt",
         encrypt,
         "31.12.1989\n",
         {},
         "veilnote-cli: weak password: it could be guessed in about 6 minutes.\n"},
        {"encrypt, in German", encrypt, "31.12.1989\n", german,
         "veilnote-cli: schwaches Passwort: es könnte in etwa 6 Minuten erraten werden.\n"},
        {"encrypt, the original format",
         QStringList{"--format", "5"} + encrypt,
         "31.12.1989\n",
         {},
         "veilnote-cli: weak password: it could be guessed in less than a second.\n"},
        {"encrypt, strong", encrypt, "correct horse battery staple\n", {}, ""},
        // The document is of the original format and stays so.
        {"passwd",
         passwd,
         "old\npassword\n",
         {},
         "veilnote-cli: weak password: it could be guessed in less than a second.\n"},
        {"passwd to format 6, in German", QStringList{"--format", "6"} + passwd,
         "password\n31.12.1989\n", german,
         "veilnote-cli: schwaches Passwort: es könnte in etwa 6 Minuten erraten werden.\n"},
        // Now of format 6, and kept so.
        {"passwd, format kept",
         passwd,
         "31.12.1989\n30.11.1988\n",
         {},
         "veilnote-cli: weak password: it could be guessed in about 6 minutes.\n"},
        {"passwd, strong", passwd, "30.11.1988\ncorrect horse battery staple\n", {}, ""},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.arguments, c.input, c.environment);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(), c.said) << c.name;
    }
    EXPECT_EQ(withPassword("correct horse battery staple", {"show", "note.vnote"}).out,
              "kept text");
    EXPECT_EQ(read("note.vnote").at(0), 6);
}

// The conflict copies of a folder's documents or of one, a line each: what a script reads.
TEST_F(Cli, ConflictsListsEachCopyOnALine) {
    for (const char* name :
         {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF7.vnote",
          "notes (Anna's conflicted copy 2024-03-16).vnote", "other.vnote", "tab\there.vnote",
          "tab\there (conflicted copy 2024-01-01 000000).vnote", "readme.txt",
          "readme (conflicted copy 2024-01-01 000000).txt"}) {
        put(name, "ciphertext");
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir("empty"));
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* out;
    } cases[] = {
        {"a folder",
         {"conflicts", "."},
         0,
         "./notes.vnote\t./notes.sync-conflict-20240315-142233-ABCDEF7.vnote\tSyncthing\t"
         "2024-03-15 14:22:33\n"
         "./notes.vnote\t./notes (Anna's conflicted copy "
         "2024-03-16).vnote\tDropbox\t2024-03-16\n"
         "./tab\\there.vnote\t./tab\\there (conflicted copy 2024-01-01 "
         "000000).vnote\tNextcloud\t"
         "2024-01-01 00:00:00\n"},
        {"a document",
         {"conflicts", "notes.vnote"},
         0,
         "notes.vnote\tnotes.sync-conflict-20240315-142233-ABCDEF7.vnote\tSyncthing\t"
         "2024-03-15 14:22:33\n"
         "notes.vnote\tnotes (Anna's conflicted copy 2024-03-16).vnote\tDropbox\t2024-03-16\n"},
        {"any file",
         {"conflicts", "readme.txt"},
         0,
         "readme.txt\treadme (conflicted copy 2024-01-01 000000).txt\tNextcloud\t"
         "2024-01-01 00:00:00\n"},
        {"a document without copies", {"conflicts", "other.vnote"}, 10, ""},
        {"a folder without documents", {"conflicts", "empty"}, 10, ""},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.out) << c.name;
        if (c.exitCode == 10) {
            EXPECT_TRUE(r.err.contains("no conflict copies"))
                << c.name << ": " << r.err.toStdString();
        }
    }

    const QStringList before = files();
    expectRefused("missing", run({"conflicts", "missing"}), 66, "no such file", before);
    expectRefused("a password", withPassword("pw", {"conflicts", "."}), 64, "only lists", before);
    expectRefused("an output", run({"conflicts", "-o", "list", "."}), 64, "only lists", before);
    expectRefused("two", run({"conflicts", ".", "notes.vnote"}), 64, "command and one file",
                  before);
    if (::geteuid() == 0) {
        ASSERT_TRUE(QFile::link(dir_.path(), dir_.filePath("planted")));
        ASSERT_EQ(::lchown(QFile::encodeName(dir_.filePath("planted")).constData(), 65534, 65534),
                  0);
        expectRefused("through another user's link", run({"conflicts", "planted"}), 66,
                      "owned by another user", files());
    }
}

TEST_F(Cli, HelpDescribesEveryCommandAndExitStatus) {
    const CliRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* part :
         {"SYNOPSIS", "encrypt FILE", "decrypt FILE.sdat", "show DOCUMENT", "passwd DOCUMENT",
          "info FILE", "diff OLD NEW", "merge BASE MINE THEIRS", "conflicts DIR|DOCUMENT",
          "--format", "--password-file", "--password-fd", "--new-password-file",
          "--new-password-fd", "--force", "--allow-cost", "EXIT STATUS"}) {
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(part))) << part;
    }
    for (const int status : {0, 1, 2, 3, 4, 5, 6, 7, 10, 64, 65, 66, 73, 74}) {
        EXPECT_TRUE(r.out.contains(QStringLiteral("\n    %1 ").arg(status, -4))) << status;
    }
}

} // namespace
} // namespace veilnote
