// veilnote-cli: the headless front end of the file encryption tool and of documents.
#include "password_input.h"
#include "usage.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/file_tool.h"
#include "veilnote/document/password_sheet.h"
#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_error.h"
#include "veilnote/os/process_hardening.h"
#include "veilnote/resources/string_table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace veilnote::cli {
namespace {

enum ExitCode {
    exitOk = 0,
    // A wrong password and a damaged container end alike: telling a padding error from a digest
    // mismatch would let anyone who can run the tool on a crafted file decrypt it piece by piece.
    exitWrongPassword = 1,
    exitTooOld = 2,
    exitTooNew = 3,
    exitNotText = 5,
    exitUsage = 64,
    exitPassword = 65,
    exitNoInput = 66,
    exitCannotCreate = 73,
    exitIoError = 74,
};

// Failures end the command with a message on standard error and an exit code.
struct Failure {
    int code;
    QString message;
};

[[noreturn]] void fail(int code, const QString& message) {
    throw Failure{code, message};
}

struct Options {
    QString command;
    QString input;
    QString output;
    bool force = false;
    std::optional<QString> passwordFile;
    std::optional<int> passwordFd;
    std::optional<QString> newPasswordFile; // passwd only
    std::optional<int> newPasswordFd;
};

std::optional<int> descriptorNumber(const QString& text, const char* option) {
    bool ok = false;
    const int fd = text.toInt(&ok);
    if (!ok || fd < 0) {
        fail(exitUsage, QStringLiteral("%1 needs a descriptor number").arg(QLatin1String(option)));
    }
    return fd;
}

Options parse(const QCoreApplication& app) {
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Output path"), QStringLiteral("PATH"));
    const QCommandLineOption force({QStringLiteral("f"), QStringLiteral("force")},
                                   QStringLiteral("Replace an existing output"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("Password file"), QStringLiteral("PATH"));
    const QCommandLineOption passwordFd(QStringLiteral("password-fd"),
                                        QStringLiteral("Password descriptor"), QStringLiteral("N"));
    const QCommandLineOption newPasswordFile(QStringLiteral("new-password-file"),
                                             QStringLiteral("New password file"),
                                             QStringLiteral("PATH"));
    const QCommandLineOption newPasswordFd(QStringLiteral("new-password-fd"),
                                           QStringLiteral("New password descriptor"),
                                           QStringLiteral("N"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Help"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Version"));
    parser.addOptions(
        {output, force, passwordFile, passwordFd, newPasswordFile, newPasswordFd, help, version});
    if (!parser.parse(app.arguments())) {
        fail(exitUsage, parser.errorText() + QStringLiteral(" (see --help)"));
    }
    if (parser.isSet(help)) {
        std::fputs(usageText, stdout);
        std::exit(exitOk);
    }
    if (parser.isSet(version)) {
        std::printf("veilnote-cli %s\n", VEILNOTE_VERSION);
        std::exit(exitOk);
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        fail(exitUsage, positional.isEmpty()
                            ? QStringLiteral("missing command (see --help)")
                            : QStringLiteral("expected a command and one file (see --help)"));
    }
    Options options;
    options.command = positional[0];
    options.input = positional[1];
    if (options.command != QLatin1String("encrypt") &&
        options.command != QLatin1String("decrypt") && options.command != QLatin1String("show") &&
        options.command != QLatin1String("passwd")) {
        fail(exitUsage, QStringLiteral("unknown command '%1' (see --help)").arg(options.command));
    }
    options.output = parser.value(output);
    options.force = parser.isSet(force);
    if (parser.isSet(passwordFile) && parser.isSet(passwordFd)) {
        fail(exitUsage, QStringLiteral("give either --password-file or --password-fd, not both"));
    }
    if (parser.isSet(passwordFile)) {
        options.passwordFile = parser.value(passwordFile);
    }
    if (parser.isSet(passwordFd)) {
        options.passwordFd = descriptorNumber(parser.value(passwordFd), "--password-fd");
    }
    if (parser.isSet(newPasswordFile) && parser.isSet(newPasswordFd)) {
        fail(exitUsage,
             QStringLiteral("give either --new-password-file or --new-password-fd, not both"));
    }
    if (parser.isSet(newPasswordFile)) {
        options.newPasswordFile = parser.value(newPasswordFile);
    }
    if (parser.isSet(newPasswordFd)) {
        options.newPasswordFd = descriptorNumber(parser.value(newPasswordFd), "--new-password-fd");
    }
    const bool passwd = options.command == QLatin1String("passwd");
    if ((options.newPasswordFile || options.newPasswordFd) && !passwd) {
        fail(exitUsage, QStringLiteral("a new password is for passwd only"));
    }
    if ((options.command == QLatin1String("show") || passwd) && !options.output.isEmpty()) {
        fail(exitUsage,
             QStringLiteral("%1 writes no output file; -o does not apply").arg(options.command));
    }
    return options;
}

// Where the passwords of a run come from: a file, a descriptor (one line each, so that the
// current and the new password may share one), or the terminal.
class Passwords {
public:
    // The current password; asked twice on the terminal when `twice` (a new container).
    QString current(const Options& options, bool twice) {
        return obtain(options.passwordFile, options.passwordFd, keys::password, twice);
    }
    // The password a document is to be written under from now on: asked twice on the terminal.
    QString replacement(const Options& options) {
        return obtain(options.newPasswordFile, options.newPasswordFd, keys::newPassword, true);
    }

private:
    QString obtain(const std::optional<QString>& file, std::optional<int> fd, const char* prompt,
                   bool twice) {
        try {
            if (file) {
                return readPasswordFile(*file);
            }
            if (fd) {
                return descriptors_.next(*fd);
            }
            const auto first = askOnTerminal(localized(prompt) + QStringLiteral(": "));
            if (!first) {
                fail(exitUsage, QStringLiteral("no terminal to ask for the password on; use "
                                               "--password-file or --password-fd"));
            }
            if (twice) {
                const auto second = askOnTerminal(localized(keys::repeat) + QStringLiteral(": "));
                if (!second || !samePasswordText(*first, *second)) {
                    fail(exitPassword, localized(keys::differentPasswords));
                }
            }
            return *first;
        } catch (const PasswordError& error) {
            fail(error.kind == PasswordError::unusable ? exitPassword : exitNoInput, error.message);
        }
    }

    DescriptorPasswords descriptors_;
};

// The input must be a regular file; checked before the password is asked for.
void checkInput(const Options& options) {
    const QFileInfo input(options.input);
    if (!input.exists()) {
        fail(exitNoInput, options.input + QStringLiteral(": no such file"));
    }
    if (!input.isFile()) {
        fail(exitNoInput, options.input + QStringLiteral(": not a regular file"));
    }
}

// The output name, checked before the password is asked for. What is found here is checked
// again when the output is put in place, since the path may change meanwhile.
QString outputFor(const Options& options) {
    QString output = options.output;
    if (output.isEmpty()) {
        if (options.command == QLatin1String("encrypt")) {
            output = encryptedPathFor(options.input);
        } else if (const auto decrypted = decryptedPathFor(options.input)) {
            output = *decrypted;
        } else {
            fail(exitCannotCreate, localized(keys::noFileExtension));
        }
    }
    // A device such as /dev/null or /dev/stdout is written to, never replaced.
    const QFileInfo target(output);
    if (target.exists() && (target.isFile() || target.isDir()) && !options.force) {
        fail(exitCannotCreate, output + QStringLiteral(" exists; use --force to replace it"));
    }
    return output;
}

// Ends the command as the outcome says.
void finish(const FileToolOutcome& outcome, const Options& options, const QString& output) {
    switch (outcome.kind) {
    case FileToolOutcome::written:
        return;
    case FileToolOutcome::wrongPassword:
    case FileToolOutcome::damaged:
        fail(exitWrongPassword, localized(keys::wrongPasswordOrDamaged));
    case FileToolOutcome::versionTooOld:
        fail(exitTooOld, localized(keys::versionTooOld));
    case FileToolOutcome::versionTooNew:
        fail(exitTooNew, localized(keys::versionTooNew));
    case FileToolOutcome::notText:
        fail(exitNotText,
             localizedWithError(keys::wrongPasswordOrCorrupted,
                                DocumentContentError(DocumentContentError::invalidText).what()));
    case FileToolOutcome::inputUnreadable:
        fail(exitNoInput, options.input + QStringLiteral(": ") + outcome.detail);
    case FileToolOutcome::inputChanged:
        fail(exitIoError, options.input + QStringLiteral(": ") + outcome.detail);
    case FileToolOutcome::outputIsInput:
        fail(exitCannotCreate, localized(keys::outputIsInput));
    case FileToolOutcome::outputExists:
        fail(exitCannotCreate, output + QStringLiteral(" exists; use --force to replace it"));
    case FileToolOutcome::outputUnwritable:
        fail(exitCannotCreate, output + QStringLiteral(": ") + outcome.detail);
    case FileToolOutcome::encryptionFailed:
    case FileToolOutcome::cancelled:
        fail(exitIoError, localized(keys::unexpectedError) + QLatin1Char(' ') + outcome.detail);
    }
}

void runFileCommand(const Options& options) {
    checkInput(options);
    const QString output = outputFor(options);
    const bool encrypt = options.command == QLatin1String("encrypt");
    const QString password = Passwords().current(options, encrypt);
    if (encrypt && password.isEmpty()) {
        fail(exitPassword, localized(keys::emptyPassword));
    }
    const auto existing = options.force ? os::ExistingOutput::replace : os::ExistingOutput::keep;
    finish(encrypt ? encryptFileTo(options.input, output, password, nullptr, existing)
                   : decryptFileTo(options.input, output, password, nullptr, existing),
           options, output);
}

// Writes the document under a new password, in place and in one step: the file is either
// the old container or the new one, never anything between.
void runPasswd(const Options& options) {
    checkInput(options);
    Passwords passwords;
    const QString current = passwords.current(options, false);
    VeilnoteDocument document;
    try {
        document = readDocument(options.input);
        document.decrypt(current);
    } catch (const FileError& error) {
        fail(exitNoInput, QString::fromUtf8(error.what()));
    } catch (const VeilnoteError& error) {
        switch (error.errorCase()) {
        case VeilnoteError::preV4:
            fail(exitTooOld, localized(keys::versionTooOld));
        case VeilnoteError::postV5:
            fail(exitTooNew, localized(keys::versionTooNew));
        default:
            fail(exitWrongPassword, localized(keys::wrongPasswordOrDamaged));
        }
    } catch (const DocumentContentError& error) {
        fail(exitNotText, localizedWithError(keys::wrongPasswordOrCorrupted, error.what()));
    }
    const QString replacement = passwords.replacement(options);
    try {
        document.changePassword(replacement);
        writeDocument(options.input, document);
    } catch (const VeilnoteError&) {
        fail(exitPassword, localized(keys::emptyPassword));
    } catch (const DocumentSaveError& error) {
        fail(exitIoError,
             localized(keys::unexpectedError) + QLatin1Char(' ') + QString::fromUtf8(error.what()));
    } catch (const FileError& error) {
        fail(exitCannotCreate, QString::fromUtf8(error.what()));
    }
}

void runShow(const Options& options) {
    checkInput(options);
    const QString password = Passwords().current(options, false);
    finish(writeDocumentText(options.input, STDOUT_FILENO, password), options,
           QStringLiteral("standard output"));
}

} // namespace
} // namespace veilnote::cli

int main(int argc, char* argv[]) {
    using namespace veilnote::cli;
    veilnote::os::hardenProcess("veilnote-cli");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veilnote-cli"));
    // Messages use the displayed English wording of the application's keys.
    veilnote::installStringTable(app, QLocale(QLocale::English));
    try {
        const Options options = parse(app);
        if (options.command == QLatin1String("show")) {
            runShow(options);
        } else if (options.command == QLatin1String("passwd")) {
            runPasswd(options);
        } else {
            runFileCommand(options);
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "veilnote-cli: %s\n", qPrintable(failure.message));
        return failure.code;
    }
    return exitOk;
}
