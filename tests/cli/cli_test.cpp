// veilnote-cli as scripts use it: command lines, files, exit codes and messages.
#include "veilnote/document/document_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace veilnote {
namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class Cli : public ::testing::Test {
protected:
    // Runs the tool in the test folder; `password` goes to standard input for --password-fd 0.
    CliRun run(QStringList arguments, const QByteArray& input = {}) const {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.start(QStringLiteral(VEILNOTE_CLI), arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "veilnote-cli did not finish";
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    CliRun withPassword(const QString& password, QStringList arguments) const {
        return run(QStringList{"--password-fd", "0"} + arguments, password.toUtf8() + "\n");
    }
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
};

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
        {"version 3", {"decrypt", "v3.sdat"}, "pw", 2, "older version"},
        {"version 6", {"decrypt", "v6.sdat"}, "pw", 3, "newer version"},
        {"engine error", {"decrypt", "short.sdat"}, "pw", 4, "Wrong password or damaged file"},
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
        {"not text", {"show", "binary.sdat"}, "pw", 5, "invalidText"},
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
        const CliRun r = withPassword(c.password, c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("veilnote-cli: ")) << c.name;
        EXPECT_EQ(files(), before) << c.name;
    }
    EXPECT_EQ(read("notes.txt"), "text");
}

TEST_F(Cli, WrongPasswordIsStatusOneOrFour) {
    put("notes.txt", "text");
    ASSERT_EQ(withPassword("right", {"encrypt", "notes.txt"}).exitCode, 0);
    const CliRun r = withPassword("wrong", {"decrypt", "notes.txt.sdat", "-o", "out"});
    EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 4) << r.exitCode;
    EXPECT_FALSE(QFile::exists(dir_.filePath("out")));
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

TEST_F(Cli, HelpDescribesEveryCommandAndExitStatus) {
    const CliRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* part : {"SYNOPSIS", "encrypt FILE", "decrypt FILE.sdat", "show DOCUMENT",
                             "--password-file", "--password-fd", "--force", "EXIT STATUS"}) {
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(part))) << part;
    }
}

} // namespace
} // namespace veilnote
