// One file, every surface: what the editor (opening the file, then its password sheet), the
// Tools window and veilnote-cli tell the user about it, in English and in German. The files are
// real: containers made by the engine or sealed with plain OpenSSL, a text file, a pipe.
#include "password/logic/password_modal_logic.h"
#include "password/logic/password_sheet_logic.h"
#include "qt_containers.h"
#include "quick_strong_container.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/error_words.h"
#include "veilnote/document/opened_file.h"
#include "veilnote/resources/string_table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <sys/stat.h>

namespace veilnote {
namespace {

// Only the version number and the password vary here. The sealed text stays the same, so two of
// these files can differ in outcome only through one of those two.
QByteArray sealedAsVersion(std::uint8_t version, const char* password = "pw") {
    return test::toQByteArray(
        test::seal(version, test::innerFor(test::bytesOf("text"), 1).serialize(), password, true));
}

// What seenFor() puts at the input path. For none it writes the contents, for missing it creates
// nothing, and for pipe it makes a FIFO. For outputExists it writes the contents and also plants a
// file where the decrypted text would go.
enum class Special { none, missing, pipe, outputExists };

// One row of the table: the file to make, the password to give and the outcome to expect.
struct Case {
    const char* name;
    QByteArray contents;
    Special special;
    const char* password;
    // What each surface says in English; nothing where the surface has no say (the Tools
    // window asks before it replaces a file, so an existing output is no outcome of its own).
    std::optional<QString> editor;
    // A surface set to nullopt is not run at all, so its entry in Seen stays empty.
    std::optional<QString> window;
    // Checked in both languages, since the exit code must not depend on the wording.
    int cliExit;
    // An empty text means that only the exit code is checked, as for the pipe and the missing
    // file.
    QString cli;
    bool passwordIsRight; // then nothing may suggest it is wrong
};

// The exit code starts at -1, which no row expects, so a run that never filled it in cannot pass.
struct Seen {
    QString editor;
    QString window;
    int cliExit = -1;
    QString cli;
};

// What the editor shows: the file read, refused before the password if nothing can open it,
// else its password sheet's message after the password (empty when it opened).
QString editorSays(const QString& path, const char* password) {
    const OpenedFile read =
        openDocumentFile(path, largestEditorFile, std::nullopt, CostlyKeys::allowed);
    if (read.kind == OpenedFile::unreadable) {
        return wordFileError(*read.error);
    }
    if (read.kind == OpenedFile::refused) {
        return wordRefusal(read.refusal);
    }
    // The sheet reads and writes these two locals through bindings that capture them by reference.
    // They are declared before it so that they outlive it.
    VeilnoteDocument document = read.document;
    bool unlocked = false;
    PasswordSheetLogic sheet(
        Binding<VeilnoteDocument>([&] { return document; },
                                  [&](VeilnoteDocument d) { document = std::move(d); }),
        Binding<bool>([&] { return unlocked; }, [&](bool v) { unlocked = v; }), false,
        {[] {},
         [] {
         }});
    sheet.password = QString::fromUtf8(password);
    sheet.submit();
    // The message is read as soon as submit() returns and no event loop runs here, so the outcome
    // has to be in place by then.
    return sheet.message;
}

// The window hands out its work as a job instead of doing it. The job runs here on the test's own
// thread and its result goes back through complete(). If submit() gives no job, the message is
// whatever submit() left.
QString windowSays(const QString& path, const char* password) {
    PasswordModalLogic window(false, path, [] {});
    window.password = QString::fromUtf8(password);
    if (const std::optional<FileJob> job = window.submit()) {
        window.complete(runFileJob(*job));
    }
    return window.message;
}

// Every row gets a directory of its own, and the surfaces run one after another on the same input:
// editor, window, then CLI. Each step has to leave the directory as the next one expects it.
Seen seenFor(const Case& c, const QString& language) {
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("brief.txt.sdat"));
    const QString output = dir.filePath(QStringLiteral("brief.txt"));
    if (c.special == Special::pipe) {
        // Nothing ever opens the writing end, so a surface that opened this pipe with a plain
        // blocking read would hang. It has to notice the kind of file first.
        EXPECT_EQ(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
    } else if (c.special != Special::missing) {
        // The file closes at the end of this block, which flushes the contents before any surface
        // reads them.
        QFile file(input);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.contents) == c.contents.size());
    }
    if (c.special == Special::outputExists) {
        QFile file(output);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
    }

    Seen seen;
    if (c.editor) {
        seen.editor = editorSays(input, c.password);
    }
    if (c.window) {
        seen.window = windowSays(input, c.password);
        // Anything the window wrote must go, or the CLI would find an existing output and report
        // that instead of the outcome under test.
        QFile::remove(output);
    }
    // The removal above would take the planted file too, so it is written again before the CLI
    // runs.
    if (c.special == Special::outputExists) {
        QFile file(output);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
    }

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks the other locale variables, but LANGUAGE can still name a language of its
    // own. Both are set so that the machine's settings don't choose the CLI's language; "de_DE"
    // gives LC_ALL=de_DE.UTF-8.
    environment.insert(QStringLiteral("LC_ALL"), language + QStringLiteral(".UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), language);
    cli.setProcessEnvironment(environment);
    // Descriptor 0 is standard input, where the password is written below. No --force is given, so
    // an existing output must be refused.
    cli.start(QStringLiteral(VEILNOTE_CLI), {QStringLiteral("--password-fd"), QStringLiteral("0"),
                                             QStringLiteral("decrypt"), input});
    cli.write(QByteArray(c.password) + '\n');
    // Closing the channel gives the CLI an end of input, so it cannot wait for more after the
    // password line.
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(60000));
    seen.cliExit = cli.exitCode();
    // Trimming drops the closing line feed, so the text can be compared exactly with the table.
    seen.cli = QString::fromUtf8(cli.readAllStandardError()).trimmed();
    // The refusal must leave the earlier file as it was, byte for byte.
    if (c.special == Special::outputExists) {
        QFile kept(output);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == "kept");
    } else {
        // Every other row fails in the CLI, so no output may be left behind, not even the part of
        // a damaged file that checks out.
        EXPECT_FALSE(QFile::exists(output));
    }
    // Paths in the messages, as the fixture names them.
    const QString folder = dir.path() + QLatin1Char('/');
    // The temporary directory has a different name on each run. Without it a message reads
    // "brief.txt.sdat does not exist", as in the table.
    seen.editor.replace(folder, QString());
    seen.window.replace(folder, QString());
    seen.cli.replace(folder, QString());
    return seen;
}

std::vector<Case> cases() {
    const QString wrongOrDamaged = QStringLiteral("Wrong password, or the file is damaged.");
    const QString notOurs = QStringLiteral("This file is not a Veilnote document, or it was "
                                           "written by a newer version, and cannot be opened.");
    // Too old and too new are told apart: version 3 gets this text and exit code 2, version 7 the
    // one above and exit code 3.
    const QString tooOld = QStringLiteral("This file was written by an old version that this one "
                                          "no longer reads, or it is not a Veilnote document.");
    const QString cli = QStringLiteral("veilnote-cli: ");
    const QByteArray strong = test::quickStrongContainer("pw", 3);
    // For the damaged second chunk, the flipped byte lies 100 bytes past the header and the first
    // stored chunk. The first chunk still checks out and proves the password, so the exit code is
    // 4 and not 1. A damaged header proves nothing, so that row reads like a wrong password.
    return {
        // Sealed with a fixed salt: under a wrong key the last block's padding fails, and the
        // user learns no more than for a damaged file.
        {"wrong password", sealedAsVersion(5, "right"), Special::none, "wrong", wrongOrDamaged,
         wrongOrDamaged, 1, cli + wrongOrDamaged, false},
        {"version 5, digest damaged", test::badDigestContainer("pw"), Special::none, "pw",
         wrongOrDamaged, wrongOrDamaged, 1, cli + wrongOrDamaged, false},
        {"version 5, padding damaged", test::badPaddingContainer(), Special::none, "pw",
         wrongOrDamaged, wrongOrDamaged, 1, cli + wrongOrDamaged, false},
        {"version 6, wrong password", strong, Special::none, "wrong", wrongOrDamaged,
         wrongOrDamaged, 1, cli + wrongOrDamaged, false},
        {"version 6, header damaged", test::withByteFlipped(strong, 50), Special::none, "pw",
         wrongOrDamaged, wrongOrDamaged, 1, cli + wrongOrDamaged, false},
        {"version 6, second chunk damaged",
         test::withByteFlipped(strong,
                               test::strongHeaderBytes + test::strongStoredChunkBytes + 100),
         Special::none, "pw",
         QStringLiteral("The password is right, but the file is damaged: only its first 64 KiB "
                        "of text check out. Open a backup copy, if there is one."),
         QStringLiteral("The password is right, but the file is damaged: only its first 64 KiB "
                        "of text check out. Open a backup copy, if there is one."),
         4,
         cli + QStringLiteral("The password is right, but the file is damaged: only its first "
                              "64 KiB of text check out. Open a backup copy, if there is one."),
         true},
        {"a text file", "Dear Sir,\nthis is plain text.\n", Special::none, "pw", notOurs, notOurs,
         3, cli + notOurs, false},
        {"version 3", sealedAsVersion(3), Special::none, "pw", tooOld, tooOld, 2, cli + tooOld,
         false},
        {"version 7", sealedAsVersion(7), Special::none, "pw", notOurs, notOurs, 3, cli + notOurs,
         false},
        {"a pipe",
         {},
         Special::pipe,
         "pw",
         QStringLiteral("brief.txt.sdat is not a regular file"),
         QStringLiteral("brief.txt.sdat is not a regular file"),
         66,
         {},
         false},
        {"missing",
         {},
         Special::missing,
         "pw",
         QStringLiteral("brief.txt.sdat does not exist"),
         QStringLiteral("brief.txt.sdat does not exist"),
         66,
         {},
         false},
        {"output exists", sealedAsVersion(5), Special::outputExists, "pw", std::nullopt,
         std::nullopt, 73, cli + QStringLiteral("brief.txt exists; use --force to replace it"),
         true},
    };
}

// Texts of the lower layers that must never reach a German window: case names and English
// sentences.
const char* const english[] = {"unknown",  "invalidText", "postV5",  "preV4",  "wrongPassword",
                               "password", "damaged",     "exist",   "cannot", "regular file",
                               "version",  "Wrong",       "written", "corrupt"};

class Outcomes : public testing::TestWithParam<const char*> {};

TEST_P(Outcomes, EveryFileReadsTheSameOnEverySurface) {
    // QCoreApplication keeps references to argc and argv for as long as it lives, so they are
    // static.
    static int argc = 1;
    static char name[] = "outcomes_test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString language = QString::fromUtf8(GetParam());
    // Without the string table every comparison below would be meaningless, so a failure ends the
    // test here.
    ASSERT_TRUE(installStringTable(app, QLocale(language)));
    const bool german = language.startsWith(QStringLiteral("de"));

    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Seen seen = seenFor(c, language);
        EXPECT_EQ(seen.cliExit, c.cliExit) << seen.cli.toStdString();
        // The pairs hold references into c and seen, which both live until the end of this pass of
        // the loop.
        const std::pair<const std::optional<QString>&, const QString&> surfaces[] = {
            {c.editor, seen.editor}, {c.window, seen.window}};
        for (const auto& [expected, shown] : surfaces) {
            if (!expected) {
                continue;
            }
            // Only the English wording is spelled out in the table. A German text must instead be
            // there, differ from the English one and contain none of the listed words.
            if (!german) {
                EXPECT_EQ(shown.toStdString(), expected->toStdString());
                continue;
            }
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_NE(shown, *expected);
            // The search is case-sensitive, so a German "Version" passes while "version" does not.
            for (const char* word : english) {
                EXPECT_FALSE(shown.contains(QLatin1String(word)))
                    << word << ": " << shown.toStdString();
            }
        }
        if (!german && !c.cli.isEmpty()) {
            EXPECT_EQ(seen.cli.toStdString(), c.cli.toStdString());
        }
        if (german && c.special == Special::none) {
            EXPECT_NE(seen.cli, c.cli);
            for (const char* word : english) {
                EXPECT_FALSE(seen.cli.contains(QLatin1String(word)))
                    << word << ": " << seen.cli.toStdString();
            }
        }
        if (c.passwordIsRight) {
            // A surface that was not run left an empty string, which passes this check.
            for (const QString& shown : {seen.editor, seen.window, seen.cli}) {
                EXPECT_FALSE(shown.contains(german ? QStringLiteral("Falsches Passwort")
                                                   : QStringLiteral("Wrong password")))
                    << shown.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Outcomes, testing::Values("en_US", "de_DE"),
                         [](const testing::TestParamInfo<const char*>& language) {
                             // Test names end in "en" or "de". They must be unique within the
                             // suite, so a second locale of the same language would need a longer
                             // suffix.
                             return std::string(language.param).substr(0, 2);
                         });

} // namespace
} // namespace veilnote
