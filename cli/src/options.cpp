/*
 * Turns the raw argument list into a Request, or ends in fail() with exitUsage and a message. Qt's
 * parser splits options from positional arguments; help and version are answered at once, and
 * everything else must name a known command with the right number of documents. The option values
 * are then copied into Options, and the combinations a command cannot honour are refused from
 * those filled fields. The code counts on fail() not returning: later lines use what earlier
 * checks established.
 */
#include "options.h"

#include "failure.h"
#include "veilnote/document/strings.h"

#include <QCommandLineParser>

namespace veilnote::cli {

namespace {

// Only the form of the number is checked, not whether such a descriptor is open. toInt clears ok
// for empty, non-numeric or overflowing text; "-1" does parse, so the sign needs its own test. "3"
// gives 3.
std::optional<int> descriptorNumber(const QString& text, const char* option) {
    bool ok = false;
    const int fd = text.toInt(&ok);
    if (!ok || fd < 0) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 needs a descriptor number"))
                            .arg(QLatin1String(option)));
    }
    return fd;
}

} // namespace

Request parseArguments(const QStringList& arguments) {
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
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("Container format"),
                                    QStringLiteral("N"));
    const QCommandLineOption allowCost(QStringLiteral("allow-cost"),
                                       QStringLiteral("Derive a key of any readable cost"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Help"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Version"));
    parser.addOptions({output, force, passwordFile, passwordFd, newPasswordFile, newPasswordFd,
                       format, allowCost, help, version});
    // parse() only reports an error, where process() would print it and exit by itself, so an
    // unknown option leaves through fail() like the other usage errors. The first argument is
    // skipped as the program name.
    if (!parser.parse(arguments)) {
        fail(exitUsage,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 see help")).arg(parser.errorText()));
    }
    // Help and version are answered before the command is looked at, so --help works alone; with
    // both given, help wins.
    if (parser.isSet(help)) {
        return {Request::help, {}};
    }
    if (parser.isSet(version)) {
        return {Request::version, {}};
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli missing command")));
    }
    Options options;
    options.command = positional[0];
    const bool diff = options.command == QLatin1String("diff");
    const bool merge = options.command == QLatin1String("merge");
    // Past this list the command is one of eight known names, so the branch below can treat
    // whatever is not diff or merge as taking one file.
    if (!diff && !merge && options.command != QLatin1String("encrypt") &&
        options.command != QLatin1String("decrypt") && options.command != QLatin1String("show") &&
        options.command != QLatin1String("passwd") && options.command != QLatin1String("info") &&
        options.command != QLatin1String("conflicts")) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli unknown command %1"))
                            .arg(options.command));
    }
    // The count includes the command itself: "diff old new" makes 3, and merge with its three
    // documents makes 4.
    if (diff && positional.size() != 3) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli diff takes two documents")));
    }
    if (merge && positional.size() != 4) {
        fail(exitUsage,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli merge takes three documents")));
    }
    if (diff || merge) {
        // mid(1) drops the command and keeps the order given, which alone decides which document
        // is old or new, or base, mine and theirs.
        options.documents = positional.mid(1);
    } else if (positional.size() == 2) {
        options.input = positional[1];
    } else {
        // Reached with the command alone, or with two or more files after it.
        fail(exitUsage,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli expected a command and one file")));
    }
    // value() gives an empty string for an option that was not given, so the checks below take an
    // empty output as none asked for.
    options.output = parser.value(output);
    options.force = parser.isSet(force);
    if (parser.isSet(passwordFile) && parser.isSet(passwordFd)) {
        fail(exitUsage,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli password file or descriptor")));
    }
    // The optional stays empty unless the option was given, which is how later checks tell absent
    // from present.
    if (parser.isSet(passwordFile)) {
        options.passwordFile = parser.value(passwordFile);
    }
    if (parser.isSet(passwordFd)) {
        options.passwordFd = descriptorNumber(parser.value(passwordFd), "--password-fd");
    }
    if (parser.isSet(newPasswordFile) && parser.isSet(newPasswordFd)) {
        fail(exitUsage,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli new password file or descriptor")));
    }
    if (parser.isSet(newPasswordFile)) {
        options.newPasswordFile = parser.value(newPasswordFile);
    }
    if (parser.isSet(newPasswordFd)) {
        options.newPasswordFd = descriptorNumber(parser.value(newPasswordFd), "--new-password-fd");
    }
    const bool passwd = options.command == QLatin1String("passwd");
    // Reads the filled optionals, so it has to follow both new-password blocks.
    if ((options.newPasswordFile || options.newPasswordFd) && !passwd) {
        fail(exitUsage,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli new password for passwd only")));
    }
    // Merge gets its own message because its result replaces mine; the next check covers commands
    // that have no output file at all.
    if (merge && !options.output.isEmpty()) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli merge writes over mine")));
    }
    if ((options.command == QLatin1String("show") || passwd || diff) && !options.output.isEmpty()) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 writes no output"))
                            .arg(options.command));
    }
    if (parser.isSet(format)) {
        if (options.command != QLatin1String("encrypt") &&
            options.command != QLatin1String("passwd")) {
            fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote",
                                                        "cli format for encrypt and passwd only")));
        }
        const QString value = parser.value(format);
        // Comparing the text is stricter than comparing the number: "05" would convert to 5 but is
        // refused here. After this, toInt cannot fail.
        if (value != QLatin1String("5") && value != QLatin1String("6")) {
            fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli format is 5 or 6")));
        }
        options.format = value.toInt();
    }
    options.allowCost = parser.isSet(allowCost);
    // conflicts is not named here because its own check below refuses the option too.
    if (options.allowCost &&
        (options.command == QLatin1String("encrypt") || options.command == QLatin1String("info"))) {
        fail(exitUsage,
             localized(QT_TRANSLATE_NOOP("Veilnote", "cli allow cost for reading only")));
    }
    if (options.command == QLatin1String("info") &&
        (!options.output.isEmpty() || options.passwordFile || options.passwordFd)) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli info reads no password")));
    }
    // conflicts only lists what is found: it reads no password and writes nothing.
    if (options.command == QLatin1String("conflicts") &&
        (parser.isSet(output) || options.force || parser.isSet(passwordFile) ||
         parser.isSet(passwordFd) || options.allowCost)) {
        fail(exitUsage, localized(QT_TRANSLATE_NOOP("Veilnote", "cli conflicts only lists")));
    }
    return {Request::run, options};
}

} // namespace veilnote::cli
