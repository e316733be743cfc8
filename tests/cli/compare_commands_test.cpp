// veilnote-cli diff and merge: what they print and write, their exit statuses, the passwords of
// several documents, and what they refuse.
#include "cli_fixture.h"
#include "costly_container.h"
#include "qt_containers.h"
#include "quick_strong_container.h"
#include "veilnote/document/document_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace veilnote {
namespace {

constexpr const char* seven = "1\n2\n3\n4\n5\n6\n7\n";

// Documents are written and read back through the library rather than through the program, so in
// these tests only the command being tested runs as a process. The helpers work in dir_, the
// folder that the commands' relative file names refer to.
class CompareCommands : public Cli {
protected:
    // A document of `text` under `password`: of the original format, or of format 6 at the
    // cheapest cost a reader takes, so that opening it derives its key at once.
    void putDocument(const QString& name, const QString& text, const QString& password,
                     bool strong = false) const {
        VeilnoteDocument document;
        document.setPassword(password,
                             strong ? DocumentFormat(StrongFormat{1, 8, 1}) : DocumentFormat());
        document.plain = text;
        put(name, document.fileContents());
    }
    // The text of a document, or "<not opened>".
    QString textOf(const QString& name, const QString& password) const {
        // Any failure to read or decrypt becomes a marker text, so a comparison with the expected
        // text fails and shows the marker instead of an exception ending the test.
        try {
            VeilnoteDocument document = readDocument(dir_.filePath(name));
            document.decrypt(password);
            return document.plain;
        } catch (const std::exception&) {
            return QStringLiteral("<not opened>");
        }
    }
    // Descriptor 0 is standard input, so each line of `lines` is one password in the order the
    // command will take them. The option goes in front of the command's name.
    CliRun withPasswords(const QByteArray& lines, const QStringList& arguments) const {
        return run(QStringList{"--password-fd", "0"} + arguments, lines);
    }
};

TEST_F(CompareCommands, DiffPrintsWhatChangedAsDiffUDoes) {
    const struct {
        const char* name;
        QString before;
        QString after;
        int exitCode;
        QString diff;
    } cases[] = {
        {"the same text", "a\nb\n", "a\nb\n", 0, ""},
        {"a line changed", "a\nb\nc\nd\ne\nf\n", "a\nb\nC\nd\ne\nf\n", 1,
         "--- old.vnote\n+++ new.vnote\n@@ -1,6 +1,6 @@\n a\n b\n-c\n+C\n d\n e\n f\n"},
        {"the final line feed gone", "a\nb\n", "a\nb", 1,
         "--- old.vnote\n+++ new.vnote\n@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of "
         "file\n"},
        {"CR LF turned into LF", "x\r\ny\r\n", "x\ny\r\n", 1,
         "--- old.vnote\n+++ new.vnote\n@@ -1,2 +1,2 @@\n-x\r\n+x\n y\r\n"},
        {"from an empty document", "", QString::fromUtf8("Grüße\n"), 1,
         QString::fromUtf8("--- old.vnote\n+++ new.vnote\n@@ -0,0 +1 @@\n+Grüße\n")},
    };
    for (const auto& c : cases) {
        // One of each format: the texts are compared, not the containers.
        putDocument("old.vnote", c.before, "pw");
        putDocument("new.vnote", c.after, "pw", true);
        const CliRun r = withPassword("pw", {"diff", "old.vnote", "new.vnote"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, c.diff) << c.name;
        // A difference is a result and not an error, so status 1 comes with nothing on standard
        // error.
        EXPECT_TRUE(r.err.isEmpty()) << c.name << ": " << r.err.toStdString();
    }
}

TEST_F(CompareCommands, MergeWritesTheResultOverMineInItsFormat) {
    const struct {
        const char* name;
        std::optional<QString> base; // nothing: an empty file, no ancestor
        QString mine;
        QString theirs;
        bool strong; // mine in format 6
        int exitCode;
        QString merged;
    } cases[] = {
        {"changes apart", seven, "1\nB\n3\n4\n5\n6\n7\n", "1\n2\n3\n4\n5\nF\n7\n", false, 0,
         "1\nB\n3\n4\n5\nF\n7\n"},
        {"changes apart, format 6", seven, "1\nB\n3\n4\n5\n6\n7\n", "1\n2\n3\n4\n5\nF\n7\n", true,
         0, "1\nB\n3\n4\n5\nF\n7\n"},
        {"the same change", seven, "1\n2\nC\n4\n5\n6\n7\n", "1\n2\nC\n4\n5\n6\n7\n", false, 0,
         "1\n2\nC\n4\n5\n6\n7\n"},
        {"a clash", seven, "1\n2\nmine\n4\n5\n6\n7\n", "1\n2\ntheirs\n4\n5\n6\n7\n", true, 1,
         "1\n2\n<<<<<<< mine\nmine\n=======\ntheirs\n>>>>>>> theirs\n4\n5\n6\n7\n"},
        {"no ancestor", std::nullopt, "a\nb\n", "a\nc\n", false, 1,
         "a\n<<<<<<< mine\nb\n=======\nc\n>>>>>>> theirs\n"},
    };
    for (const auto& c : cases) {
        if (c.base) {
            putDocument("base.vnote", *c.base, "pw");
        } else {
            // This is a file of no bytes at all, not a container holding an empty text. Git hands
            // its merge driver the same thing when both branches have added a file.
            put("base.vnote", {});
        }
        putDocument("mine.vnote", c.mine, "pw", c.strong);
        // Theirs is in the original format in each case, so where mine is in format 6 a result
        // that took its format from theirs would be noticed.
        putDocument("theirs.vnote", c.theirs, "pw");
        const QByteArray before = read("mine.vnote");
        // Taken before the merge, because a file that is written anew or replaced can easily end
        // up with other permissions than it had.
        const QFile::Permissions permissions = QFile(dir_.filePath("mine.vnote")).permissions();
        const CliRun r = withPassword("pw", {"merge", "base.vnote", "mine.vnote", "theirs.vnote"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        // Even a clash prints nothing: the exit status and the markers in the document are the
        // only report.
        EXPECT_TRUE(r.out.isEmpty() && r.err.isEmpty()) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(textOf("mine.vnote", "pw"), c.merged) << c.name;
        const QByteArray after = read("mine.vnote");
        EXPECT_EQ(after[0], before[0]) << c.name << ": the format changed";
        if (c.strong) {
            // The same key: its cost and salt, with a new nonce.
            EXPECT_EQ(after.left(28), before.left(28)) << c.name;
            // Bytes 0 to 27 must stay and bytes 28 to 43 must change. The merged text is encrypted
            // under the same key as the old one, and a nonce must not serve twice under one key.
            EXPECT_NE(after.mid(28, 16), before.mid(28, 16)) << c.name;
        }
        EXPECT_EQ(QFile(dir_.filePath("mine.vnote")).permissions(), permissions) << c.name;
    }
    // Their side changed nothing: MINE is the result already and stays as it was.
    putDocument("base.vnote", seven, "pw");
    putDocument("mine.vnote", "1\nB\n3\n4\n5\n6\n7\n", "pw");
    putDocument("theirs.vnote", seven, "pw");
    // The bytes are compared and not the text, so that a needless rewrite with the same text,
    // which would show up as a change in a synchronised folder or a repository, is caught too.
    const QByteArray before = read("mine.vnote");
    EXPECT_EQ(withPassword("pw", {"merge", "base.vnote", "mine.vnote", "theirs.vnote"}).exitCode,
              0);
    EXPECT_EQ(read("mine.vnote"), before);
}

// One password is tried on every document; a document it does not open takes the next line,
// and every password given is tried on the documents after it.
TEST_F(CompareCommands, EachDocumentTakesThePasswordsGivenOrOneMore) {
    // Mine and theirs change lines far apart, so the merge ends with 0 whenever all three
    // documents open, and another status can only come from the passwords.
    const auto putThree = [this](const char* base, const char* mine, const char* theirs) {
        putDocument("base.vnote", seven, base);
        putDocument("mine.vnote", "1\nB\n3\n4\n5\n6\n7\n", mine);
        putDocument("theirs.vnote", "1\n2\n3\n4\n5\nF\n7\n", theirs, true);
    };
    const QStringList merge{"merge", "base.vnote", "mine.vnote", "theirs.vnote"};
    // For "mine its own, theirs the first", base opens with "one", mine does not and takes the
    // next line, "two", and theirs opens with "one" again without needing a third line. In the
    // last case mine fails with "one" and then with "three", and the merge stops there. The
    // message has to name the document that stayed closed.
    const struct {
        const char* name;
        const char* passwords[3]; // of base, mine and theirs
        QByteArray given;
        int exitCode;
        const char* said;
    } cases[] = {
        {"one for all", {"one", "one", "one"}, "one\n", 0, ""},
        {"theirs its own", {"one", "one", "two"}, "one\ntwo\n", 0, ""},
        {"mine its own, theirs the first", {"one", "two", "one"}, "one\ntwo\n", 0, ""},
        {"none given for theirs",
         {"one", "one", "two"},
         "one\n",
         7,
         "theirs.vnote: Wrong password, or the file is damaged."},
        {"a wrong one for mine",
         {"one", "two", "two"},
         "one\nthree\n",
         7,
         "mine.vnote: Wrong password, or the file is damaged."},
    };
    for (const auto& c : cases) {
        // All three are written anew for each case, since a merge that succeeds has replaced mine.
        putThree(c.passwords[0], c.passwords[1], c.passwords[2]);
        const QByteArray before = read("mine.vnote");
        const CliRun r = withPasswords(c.given, merge);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.said))) << c.name << ": " << r.err.toStdString();
        // One check for both outcomes: after status 0 the file must have changed, after any other
        // it must be the same to the byte.
        EXPECT_EQ(read("mine.vnote") == before, c.exitCode != 0) << c.name;
    }
    // A password file is read on line by line in the same way.
    putThree("one", "two", "two");
    put("passwords", "one\ntwo\n");
    const CliRun r = run(QStringList{"--password-file", "passwords"} + merge);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Opening the result with "two" shows that mine keeps its own password, although base was
    // opened with "one".
    EXPECT_EQ(textOf("mine.vnote", "two"), "1\nB\n3\n4\n5\nF\n7\n");
}

// Bytes from the terminal until `marker` has come, or half a minute has gone.
QByteArray readUntil(int terminal, const QByteArray& marker, QByteArray& seen) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // `seen` is kept by the caller and grows from call to call, so a marker that came along with
    // earlier output is found without reading again.
    while (!seen.contains(marker) && std::chrono::steady_clock::now() < giveUp) {
        pollfd ready{terminal, POLLIN, 0};
        // Waiting at most 100 milliseconds at a time lets the loop look at its deadline even when
        // the program prints nothing.
        if (::poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            // Once the program has ended and its side of the terminal is closed, read gives an
            // error or 0, and nothing more will come.
            if (n <= 0) {
                break;
            }
            seen.append(buffer, n);
        }
    }
    return seen;
}

// Answers the prompt once it is up, that is once echo is off.
void answer(int terminal, const QByteArray& line) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    termios settings{};
    // The prompt may be visible a moment before echo is turned off. A password typed in that gap
    // would be echoed, and the check for echoed passwords would fail for no fault of the program.
    while (::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0 &&
           std::chrono::steady_clock::now() < giveUp) {
        ::usleep(10000);
    }
    EXPECT_EQ(::write(terminal, line.constData(), static_cast<std::size_t>(line.size())),
              line.size());
}

// The first prompt names no document. Its answer, "one", opens old.vnote but not new.vnote, so the
// second prompt has to say which document it is for.
TEST_F(CompareCommands, TheTerminalIsAskedByTheDocumentsName) {
    putDocument("old.vnote", "a\n", "one");
    putDocument("new.vnote", "b\n", "two");
    int terminal = -1;
    // The child gets a terminal of its own as standard input, output and error, and the parent
    // holds the other end in `terminal`. Through a pipe there would be no terminal to ask on.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must not return into the test: if chdir or execl fails, it leaves at once
        // through _exit with 127, which the check for status 1 reports.
        if (::chdir(dir_.path().toLocal8Bit().constData()) == 0) {
            ::execl(VEILNOTE_CLI, "veilnote-cli", "diff", "old.vnote", "new.vnote", nullptr);
        }
        ::_exit(127);
    }
    QByteArray seen;
    readUntil(terminal, "Password: ", seen);
    answer(terminal, "one\n");
    readUntil(terminal, "Password of new.vnote: ", seen);
    answer(terminal, "two\n");
    // The output is read before waiting for the child, which could otherwise block on a full
    // terminal while the parent waits for it to end.
    readUntil(terminal, "+b", seen);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << seen.toStdString();
    // The terminal turns each line feed into CR LF, so the diff's lines end in \r\n here, though
    // the program writes \n.
    EXPECT_TRUE(seen.contains("Password: ") && seen.contains("Password of new.vnote: ") &&
                seen.contains("-a\r\n+b\r\n"))
        << seen.toStdString();
    // This searches everything the terminal showed, so neither the texts nor the file names of
    // this test may contain "one" or "two".
    EXPECT_FALSE(seen.contains("one") || seen.contains("two")) << "a password was echoed";
}

TEST_F(CompareCommands, RefusalsEndWithTheirStatusAndLeaveMineAsItWas) {
    putDocument("base.vnote", seven, "pw");
    putDocument("mine.vnote", "1\nB\n3\n4\n5\n6\n7\n", "pw");
    putDocument("theirs.vnote", "1\n2\n3\n4\n5\nF\n7\n", "pw");
    put("plain.txt", "Dear Sir,\n");
    put("empty", {});
    put("hostile.vnote", test::mostCostlyContainer());
    // The password is right, but 0xff and 0xfe never occur in UTF-8, so the content is no text.
    // The length is given because the bytes include a zero, which would end a C string.
    put("binary.vnote", test::containerOf(QByteArray("\xff\xfe\x00\x01", 4), "pw"));
    // The flipped byte lies 100 bytes past the header, in the content, so the password can still
    // be confirmed and the damage is reported as such, with status 4 instead of 7.
    put("damaged.vnote",
        test::withByteFlipped(test::quickStrongContainer("pw", 2), test::strongHeaderBytes + 100));
    {
        QFile sparse(dir_.filePath("sparse.vnote"));
        // Resizing sets the length to 1 GiB without writing any data, so on file systems with
        // holes the test needs hardly any disk space.
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64{1} << 30));
    }
    const QByteArray mine = read("mine.vnote");
    // Listed once all the input files exist, so that the list already includes them and any other
    // name is a file left by a refused command.
    const QStringList before = files();
    // Status 64 stands for wrong usage and 66 for an input that cannot be taken as a file; the
    // lower ones concern what the file holds. An empty MINE is refused, whereas an empty BASE
    // means no ancestor. The costly cases get no password, even where mine.vnote comes first, so
    // the cost has to be refused before any password is needed.
    const struct {
        const char* name;
        QStringList arguments;
        bool password; // given on standard input; else none, and none is asked for
        int exitCode;
        const char* message;
    } cases[] = {
        {"diff of one", {"diff", "mine.vnote"}, true, 64, "two documents"},
        {"merge of two", {"merge", "base.vnote", "mine.vnote"}, true, 64, "three documents"},
        {"merge elsewhere",
         {"merge", "-o", "out.vnote", "base.vnote", "mine.vnote", "theirs.vnote"},
         true,
         64,
         "over MINE"},
        {"a missing document",
         {"merge", "base.vnote", "mine.vnote", "gone.vnote"},
         true,
         66,
         "gone.vnote: no such file"},
        {"a folder", {"diff", ".", "mine.vnote"}, true, 66, "not a regular file"},
        {"a sparse file of a gigabyte",
         {"merge", "base.vnote", "mine.vnote", "sparse.vnote"},
         true,
         66,
         "sparse.vnote is larger than"},
        {"a text file", {"diff", "plain.txt", "mine.vnote"}, true, 3, "plain.txt: "},
        {"an empty MINE",
         {"merge", "base.vnote", "empty", "theirs.vnote"},
         true,
         7,
         "empty: empty, not a container"},
        {"a damaged document",
         {"diff", "mine.vnote", "damaged.vnote"},
         true,
         4,
         "password is right"},
        {"no text",
         {"merge", "base.vnote", "mine.vnote", "binary.vnote"},
         true,
         5,
         "holds no text"},
        {"a costly BASE",
         {"merge", "hostile.vnote", "mine.vnote", "theirs.vnote"},
         false,
         6,
         "--allow-cost"},
        {"a costly NEW", {"diff", "mine.vnote", "hostile.vnote"}, false, 6, "--allow-cost"},
    };
    for (const auto& c : cases) {
        const CliRun r = c.password ? withPassword("pw", c.arguments) : run(c.arguments);
        expectRefused(c.name, r, c.exitCode, c.message, before);
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        EXPECT_EQ(read("mine.vnote"), mine) << c.name;
    }
}

} // namespace
} // namespace veilnote
