// veilnote-cli: the headless front end of the file encryption tool and of documents.
#include "failure.h"
#include "options.h"
#include "password_input.h"
#include "usage.h"
#include "veilnote/compare/text_compare.h"
#include "veilnote/document/conflict_copies.h"
#include "veilnote/document/decrypt_outcomes.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/error_words.h"
#include "veilnote/document/key_cost.h"
#include "veilnote/document/password_strength.h"
#include "veilnote/document/password_text.h"
#include "veilnote/document/regular_file.h"
#include "veilnote/document/secret_text.h"
#include "veilnote/document/strength_words.h"
#include "veilnote/document/strings.h"
#include "veilnote/document/veilnote_error.h"
#include "veilnote/file_tool/file_tool.h"
#include "veilnote/file_tool/outcome_words.h"
#include "veilnote/os/file_fault.h"
#include "veilnote/os/process_hardening.h"
#include "veilnote/os/system_memory.h"
#include "veilnote/os/temporary_files.h"
#include "veilnote/resources/string_table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace veilnote::cli {
namespace {

// Where the passwords of a run come from: a file or a descriptor, one line each (so that the
// current and the new password may share one, and so may the passwords of several documents),
// or the terminal.
class Passwords {
public:
    // The current password; asked twice on the terminal when `twice` (a new container). Where
    // a new one follows, the terminal asks for the current one by that name.
    QString current(const Options& options, bool twice, bool newOneFollows = false) {
        return obtain(fileOf(currentFile_, options.passwordFile), options.passwordFd,
                      localized(newOneFollows ? keys::currentPassword : keys::password), twice);
    }
    // The password a document is to be written under from now on: asked twice on the terminal.
    QString replacement(const Options& options) {
        return obtain(fileOf(newFile_, options.newPasswordFile), options.newPasswordFd,
                      localized(keys::newPassword), true);
    }
    // One more password, for the document at `path` that those before did not open: the next
    // line of the file or descriptor, or asked on the terminal by the document's name.
    QString another(const Options& options, const QString& path) {
        return obtain(fileOf(currentFile_, options.passwordFile), options.passwordFd,
                      localized(QT_TRANSLATE_NOOP("Veilnote", "cli password of %1")).arg(path),
                      false);
    }

private:
    static FilePasswords* fileOf(std::optional<FilePasswords>& reader,
                                 const std::optional<QString>& path) {
        if (!path) {
            return nullptr;
        }
        if (!reader) {
            reader.emplace(*path);
        }
        return &*reader;
    }

    QString obtain(FilePasswords* file, std::optional<int> fd, const QString& prompt, bool twice) {
        try {
            if (file != nullptr) {
                return file->next();
            }
            if (fd) {
                return descriptors_.next(*fd);
            }
            const auto first = askOnTerminal(prompt + QStringLiteral(": "));
            if (!first) {
                fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli no terminal")));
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

    std::optional<FilePasswords> currentFile_;
    std::optional<FilePasswords> newFile_;
    DescriptorPasswords descriptors_;
};

// An output in the way, said alike whenever it is found.
constexpr const char* existsUseForce = QT_TRANSLATE_NOOP("Veilnote", "cli %1 exists use force");
// A file that holds no container, said alike by info and by diff and merge: an empty one (%1 the
// file), and one cut short inside its header (%2 its bytes, %3 the version its first byte names).
constexpr const char* emptyFile = QT_TRANSLATE_NOOP("Veilnote", "cli %1 empty");
constexpr const char* cutShort =
    QT_TRANSLATE_NOOP("Veilnote", "cli %1 cut short %2 bytes version %3");
constexpr const char* standardOutput = QT_TRANSLATE_NOOP("Veilnote", "cli standard output");

CostlyKeys costlyKeys(const Options& options) {
    return options.allowCost ? CostlyKeys::allowed : CostlyKeys::refused;
}

[[noreturn]] void failCostlyKey(const QString& path, const KeyCost& cost) {
    fail(exitCostlyKey,
         localized(QT_TRANSLATE_NOOP("Veilnote", "cli costly key %1 %2 GiB %3 s"))
             .arg(path)
             .arg(QString::number(static_cast<double>(cost.memoryKiB) / 1048576.0, 'g', 3))
             .arg(cost.seconds));
}

// An input must be a regular file, and a key to read it must not ask for more than is derived
// unasked; checked before the password is asked for.
void checkInput(const Options& options, const QString& path) {
    const QFileInfo input(path);
    if (!input.exists()) {
        fail(exitNoInput,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 no such file")).arg(path));
    }
    if (!input.isFile()) {
        fail(exitNoInput,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 not a regular file")).arg(path));
    }
    if (options.command == QLatin1String("encrypt") || options.command == QLatin1String("info") ||
        options.command == QLatin1String("conflicts") || options.allowCost) {
        return;
    }
    QFile file(path);
    if (openRegularFile(file, QIODevice::ReadOnly)) {
        return; // said when the command opens it
    }
    const QByteArray head = file.read(static_cast<qint64>(containerHeaderBytes));
    if (const auto cost =
            costNeedingConsent(reinterpret_cast<const unsigned char*>(head.constData()),
                               static_cast<std::size_t>(head.size()), os::availableMemoryKiB())) {
        failCostlyKey(path, *cost);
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
        fail(exitCannotCreate, localized(existsUseForce).arg(output));
    }
    return output;
}

// Ends the command as the outcome says, with the outcome's exit status.
void finish(const FileToolOutcome& outcome, const Options& options, const QString& output) {
    const ExitCode code = exitCodeFor(outcome.kind);
    switch (outcome.kind) {
    case FileToolOutcome::written:
        return;
    case FileToolOutcome::wrongPassword:
    case FileToolOutcome::damaged:
    case FileToolOutcome::dataDamaged:
    case FileToolOutcome::versionTooOld:
    case FileToolOutcome::versionTooNew:
        fail(code, wordRefusal(*errorCaseForOutcome(outcome.kind), outcome.intactBytes));
    case FileToolOutcome::notText:
    case FileToolOutcome::outOfMemory:
        // The password was right: which file it opened is worth saying.
        fail(code, options.input + QStringLiteral(": ") +
                       wordRefusal(*errorCaseForOutcome(outcome.kind)));
    case FileToolOutcome::inputUnreadable:
    case FileToolOutcome::inputChanged:
    case FileToolOutcome::outputUnwritable:
    case FileToolOutcome::encryptionFailed:
        fail(code, wordFileToolOutcome(outcome, options.input, output));
    case FileToolOutcome::outputIsInput:
        fail(code, localized(keys::outputIsInput));
    case FileToolOutcome::costlyKey:
        failCostlyKey(options.input, outcome.cost);
    case FileToolOutcome::outputExists:
        fail(code, localized(existsUseForce).arg(output));
    case FileToolOutcome::cancelled:
        fail(code, localized(keys::unexpectedError));
    }
}

// The format --format asks for, the stronger one at its default cost unless it asks for 5: the
// original format's key is quick to guess, so it is written only on request.
DocumentFormat requestedFormat(const Options& options) {
    return options.format.value_or(6) == 6 ? DocumentFormat(StrongFormat{}) : DocumentFormat();
}

// A new password one graphics card could guess within a day, under the key of the format it
// now protects, is said so once it is in use; never refused, since the choice is the user's.
void warnIfWeak(const QString& password, const DocumentFormat& format) {
    const PasswordStrength strength = estimatePasswordStrength(password, format);
    if (strength.isWeak()) {
        std::fprintf(stderr, "veilnote-cli: %s\n", qPrintable(wordWeakPassword(strength)));
    }
}

void runFileCommand(const Options& options) {
    checkInput(options, options.input);
    const bool encrypt = options.command == QLatin1String("encrypt");
    // Inputs are checked before outputs: a password file is read before the output is looked
    // at. One typed on the terminal is asked only once the output is known to be free.
    const bool typed = !options.passwordFile && !options.passwordFd;
    QString output;
    if (typed) {
        output = outputFor(options);
    }
    const QString password = Passwords().current(options, encrypt);
    if (!typed) {
        output = outputFor(options);
    }
    if (encrypt && password.isEmpty()) {
        fail(exitPassword, localized(keys::emptyPassword));
    }
    const auto existing = options.force ? os::ExistingOutput::replace : os::ExistingOutput::keep;
    finish(encrypt ? encryptFileTo(options.input, output, password, nullptr, existing,
                                   requestedFormat(options))
                   : decryptFileTo(options.input, output, password, nullptr, existing,
                                   costlyKeys(options)),
           options, output);
    if (encrypt) {
        warnIfWeak(password, requestedFormat(options));
    }
}

// What a container's header says, without its password.
void runInfo(const Options& options) {
    checkInput(options, options.input);
    QFile input(options.input);
    if (const os::FileFault fault = openRegularFile(input, QIODevice::ReadOnly)) {
        fail(exitNoInput, wordFileFault(FileError::Access::reading, fault, options.input));
    }
    const QByteArray head = input.read(static_cast<qint64>(containerHeaderBytes));
    const auto header = describeContainer(reinterpret_cast<const unsigned char*>(head.data()),
                                          static_cast<std::size_t>(head.size()));
    if (!header) {
        fail(exitWrongPassword, localized(emptyFile).arg(options.input));
    }
    // Nothing to describe in a file no version of this one reads.
    if (const auto refusal = refusalForVersion(header->version)) {
        fail(exitCodeFor(outcomeForErrorCase(*refusal)),
             options.input + QStringLiteral(": ") + wordRefusal(*refusal));
    }
    if (header->cutShort) {
        fail(exitWrongPassword,
             localized(cutShort).arg(options.input).arg(head.size()).arg(header->version));
    }
    std::printf("version: %u\n", unsigned{header->version});
    if (header->strong) {
        std::printf("suite: Argon2id, HKDF-SHA-256, ChaCha20-Poly1305 in 64 KiB chunks\n"
                    "memory: %u KiB\npasses: %u\nlanes: %u\n",
                    header->strong->memoryKiB, header->strong->passes,
                    unsigned{header->strong->lanes});
    } else if (header->version == 4 || header->version == 5) {
        std::printf("suite: PBKDF2-HMAC-SHA1 (1000 rounds), AES-256-CBC, SHA-256\n");
    } else {
        std::printf("suite: unknown; this version of Veilnote cannot read it\n");
    }
}

// Writes the document under a new password, in place and in one step: the file is either
// the old container or the new one, never anything between.
void runPasswd(const Options& options) {
    checkInput(options, options.input);
    Passwords passwords;
    const QString current = passwords.current(options, false, true);
    VeilnoteDocument document;
    try {
        document = readDocument(options.input);
        if (const auto cost = costNeedingConsent(document.cipher); cost && !options.allowCost) {
            failCostlyKey(options.input, *cost);
        }
        document.decrypt(current);
    } catch (const FileError& error) {
        fail(exitNoInput, wordFileError(error));
    } catch (const VeilnoteError& error) {
        FileToolOutcome refused(outcomeForErrorCase(error.errorCase()));
        refused.intactBytes = error.intactBytes();
        finish(refused, options, options.input);
    }
    const QString replacement = passwords.replacement(options);
    try {
        // Without --format the document keeps its own.
        if (options.format) {
            document.changePassword(replacement, requestedFormat(options));
        } else {
            document.changePassword(replacement);
        }
        writeDocument(options.input, document);
    } catch (const VeilnoteError&) {
        fail(exitPassword, localized(keys::emptyPassword));
    } catch (const KeyDerivationError& error) {
        fail(exitIoError, wordSaveError(error));
    } catch (const DocumentSaveError& error) {
        fail(exitIoError, wordSaveError(error));
    } catch (const FileError& error) {
        fail(exitCannotCreate, wordFileError(error));
    }
    warnIfWeak(replacement, document.format());
}

void runShow(const Options& options) {
    checkInput(options, options.input);
    const QString password = Passwords().current(options, false);
    finish(writeDocumentText(options.input, STDOUT_FILENO, password, costlyKeys(options)), options,
           localized(standardOutput));
}

// The documents diff and merge compare, read whole and opened with the passwords of the run.
// Every password given so far is tried on each document before one more is asked for, so that
// documents under one password (the usual case) take it once.
class ComparedDocuments {
public:
    explicit ComparedDocuments(const Options& options) : options_(options) {}

    // The document at `path`, not yet opened, once it is known to be a container this version
    // reads whose key may be derived. With `mayBeEmpty` an empty file is no document (an empty
    // cipher) rather than a refusal.
    VeilnoteDocument read(const QString& path, bool mayBeEmpty = false) const {
        VeilnoteDocument document;
        try {
            // The texts are held whole, several times over: up to what the editor opens, which
            // is what its merge view shows. A larger file (a sparse one of gigabytes is made in
            // a moment) is refused by its size, before a byte of it is read.
            document = readDocument(path, largestEditorFile);
        } catch (const FileError& error) {
            if (error.kind() == FileError::tooLarge) {
                fail(exitNoInput,
                     localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 too large to compare"))
                         .arg(path));
            }
            fail(exitNoInput, wordFileError(error));
        }
        if (mayBeEmpty && document.cipher.isEmpty()) {
            return document;
        }
        if (const auto cost = costNeedingConsent(document.cipher); cost && !options_.allowCost) {
            failCostlyKey(path, *cost);
        }
        const QByteArray head = document.cipher.left(static_cast<qsizetype>(containerHeaderBytes));
        const auto header = describeContainer(reinterpret_cast<const unsigned char*>(head.data()),
                                              static_cast<std::size_t>(head.size()));
        if (!header) {
            fail(exitCompareWrongPassword, localized(emptyFile).arg(path));
        }
        if (const auto refusal = refusalForVersion(header->version)) {
            fail(exitCodeFor(outcomeForErrorCase(*refusal)),
                 path + QStringLiteral(": ") + wordRefusal(*refusal));
        }
        if (header->cutShort) {
            fail(exitCompareWrongPassword,
                 localized(cutShort).arg(path).arg(head.size()).arg(header->version));
        }
        return document;
    }

    // Opens the document with the passwords given so far, then with one more.
    void open(VeilnoteDocument& document, const QString& path) {
        if (given_.empty()) {
            given_.push_back(passwords_.current(options_, false));
        }
        for (const QString& password : given_) {
            if (opens(document, password, path)) {
                return;
            }
        }
        given_.push_back(passwords_.another(options_, path));
        if (!opens(document, given_.back(), path)) {
            fail(exitCompareWrongPassword,
                 path + QStringLiteral(": ") + wordRefusal(VeilnoteError::wrongPassword));
        }
    }

    // Once every document is open: the passwords are let go (and wiped as they are freed).
    void forgetPasswords() { given_.clear(); }

private:
    // Whether the password opens the document; a refusal that another password cannot change
    // (damage after a verified header, another version, no text) ends the command.
    static bool opens(VeilnoteDocument& document, const QString& password, const QString& path) {
        try {
            document.decrypt(password);
            return true;
        } catch (const VeilnoteError& error) {
            const Outcome::Kind outcome = outcomeForErrorCase(error.errorCase());
            if (outcome == Outcome::wrongPassword || outcome == Outcome::damaged) {
                return false;
            }
            fail(exitCodeFor(outcome),
                 path + QStringLiteral(": ") + wordRefusal(error.errorCase(), error.intactBytes()));
        }
    }

    const Options& options_;
    Passwords passwords_;
    std::vector<QString> given_;
};

// Writes text to standard output, whole; its bytes are wiped once written.
void writeOut(const QString& text) {
    const Utf8Secret bytes(text);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.c_str() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(exitCannotCreate,
                 wordFileFault(FileError::Access::writing, os::FileFault::fromErrno(errno),
                               localized(standardOutput)));
        }
        done += static_cast<std::size_t>(n);
    }
}

// The unified diff of two documents' texts on standard output, nothing when they are the same.
ExitCode runDiff(const Options& options) {
    const QString& oldPath = options.documents[0];
    const QString& newPath = options.documents[1];
    checkInput(options, oldPath);
    checkInput(options, newPath);
    ComparedDocuments documents(options);
    VeilnoteDocument older = documents.read(oldPath);
    VeilnoteDocument newer = documents.read(newPath);
    documents.open(older, oldPath);
    documents.open(newer, newPath);
    documents.forgetPasswords();
    const QString diff = compare::unifiedDiff(compare::Lines(older.plain),
                                              compare::Lines(newer.plain), oldPath, newPath);
    if (diff.isEmpty()) {
        return exitOk;
    }
    writeOut(diff);
    return exitDifferent;
}

// Merges the changes from BASE to THEIRS into MINE, as git's merge drivers do: the result
// replaces MINE in one step, in its format and under its password (a version 6 document keeps
// its key and salt, as a save does), with the clashes that remain between conflict markers.
ExitCode runMerge(const Options& options) {
    const QString& basePath = options.documents[0];
    const QString& minePath = options.documents[1];
    const QString& theirPath = options.documents[2];
    for (const QString& path : options.documents) {
        checkInput(options, path);
    }
    ComparedDocuments documents(options);
    // An empty base is no ancestor: git gives one for a document both sides added.
    VeilnoteDocument base = documents.read(basePath, true);
    VeilnoteDocument mine = documents.read(minePath);
    VeilnoteDocument theirs = documents.read(theirPath);
    if (!base.cipher.isEmpty()) {
        documents.open(base, basePath);
    }
    documents.open(mine, minePath);
    documents.open(theirs, theirPath);
    documents.forgetPasswords();
    const compare::Merge merge(base.plain, mine.plain, theirs.plain);
    QString merged = compare::mergedText(merge);
    // When MINE holds the result already it stays as it is, byte for byte.
    if (merged != mine.plain) {
        mine.plain = std::move(merged);
        try {
            writeDocument(minePath, mine);
        } catch (const DocumentSaveError& error) {
            fail(exitIoError, wordSaveError(error));
        } catch (const FileError& error) {
            fail(exitCannotCreate, wordFileError(error));
        }
    }
    return merge.conflictCount() > 0 ? exitDifferent : exitOk;
}

// A name as one field of a line: what would end the field or the line is written escaped.
QByteArray field(const QString& name) {
    QByteArray out;
    for (const char c : QFile::encodeName(name)) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

const char* engineName(ConflictCopy::Engine engine) {
    switch (engine) {
    case ConflictCopy::Engine::syncthing:
        return "Syncthing";
    case ConflictCopy::Engine::nextcloud:
        return "Nextcloud";
    case ConflictCopy::Engine::dropbox:
        return "Dropbox";
    case ConflictCopy::Engine::seafile:
        return "Seafile";
    }
    return "";
}

// The conflict copies of the documents in a folder, or of one document: a line for each, the
// document, the copy, the engine and the date, tab-separated.
void runConflicts(const Options& options) {
    const QFileInfo input(options.input);
    QList<DocumentCopies> found;
    try {
        if (input.isDir()) {
            found = conflictCopiesIn(options.input);
        } else {
            checkInput(options, options.input);
            found = {{options.input, conflictCopiesOf(options.input)}};
        }
    } catch (const FileError& error) {
        fail(exitNoInput, wordFileError(error));
    }
    int listed = 0;
    for (const DocumentCopies& document : found) {
        for (const ConflictCopy& copy : document.copies) {
            const QString date =
                copy.made.toString(copy.timeKnown ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                  : QStringLiteral("yyyy-MM-dd"));
            const QByteArray line = field(document.document) + '\t' + field(copy.path) + '\t' +
                                    engineName(copy.engine) + '\t' + date.toLatin1() + '\n';
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
            ++listed;
        }
    }
    if (listed == 0) {
        fail(exitNoConflictCopies,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 no conflict copies"))
                 .arg(options.input));
    }
}

} // namespace
} // namespace veilnote::cli

int main(int argc, char* argv[]) {
    using namespace veilnote;
    using namespace veilnote::cli;
    veilnote::os::hardenProcess("veilnote-cli");
    veilnote::os::removeTemporariesOnSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veilnote-cli"));
    // Messages in the user's language (English where the table has no other); the manual
    // (--help) is English.
    veilnote::installStringTable(app);
    try {
        const Request request = parseArguments(QCoreApplication::arguments());
        if (request.kind == Request::help) {
            std::fputs(usageText().c_str(), stdout);
            return exitOk;
        }
        if (request.kind == Request::version) {
            std::printf("veilnote-cli %s\n", VEILNOTE_VERSION);
            return exitOk;
        }
        const Options& options = request.options;
        if (options.command == QLatin1String("diff")) {
            return runDiff(options);
        }
        if (options.command == QLatin1String("merge")) {
            return runMerge(options);
        }
        if (options.command == QLatin1String("show")) {
            runShow(options);
        } else if (options.command == QLatin1String("passwd")) {
            runPasswd(options);
        } else if (options.command == QLatin1String("info")) {
            runInfo(options);
        } else if (options.command == QLatin1String("conflicts")) {
            runConflicts(options);
        } else {
            runFileCommand(options);
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "veilnote-cli: %s\n", qPrintable(failure.message));
        return failure.code;
    }
    return exitOk;
}
