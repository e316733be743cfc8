#include "options.h"

#include "failure.h"

#include <QCommandLineParser>

namespace veilnote::cli {

namespace {

std::optional<int> descriptorNumber(const QString& text, const char* option) {
    bool ok = false;
    const int fd = text.toInt(&ok);
    if (!ok || fd < 0) {
        fail(exitUsage, QStringLiteral("%1 needs a descriptor number").arg(QLatin1String(option)));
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
    if (!parser.parse(arguments)) {
        fail(exitUsage, parser.errorText() + QStringLiteral(" (see --help)"));
    }
    if (parser.isSet(help)) {
        return {Request::help, {}};
    }
    if (parser.isSet(version)) {
        return {Request::version, {}};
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
        options.command != QLatin1String("passwd") && options.command != QLatin1String("info")) {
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
    if (parser.isSet(format)) {
        if (options.command != QLatin1String("encrypt") &&
            options.command != QLatin1String("passwd")) {
            fail(exitUsage, QStringLiteral("--format is for encrypt and passwd only"));
        }
        const QString value = parser.value(format);
        if (value != QLatin1String("5") && value != QLatin1String("6")) {
            fail(exitUsage, QStringLiteral("--format is 5 or 6"));
        }
        options.format = value.toInt();
    }
    options.allowCost = parser.isSet(allowCost);
    if (options.allowCost &&
        (options.command == QLatin1String("encrypt") || options.command == QLatin1String("info"))) {
        fail(exitUsage, QStringLiteral("--allow-cost is for decrypt, show and passwd only"));
    }
    if (options.command == QLatin1String("info") &&
        (!options.output.isEmpty() || options.passwordFile || options.passwordFd)) {
        fail(exitUsage, QStringLiteral("info reads no password and writes no output file"));
    }
    return {Request::run, options};
}

} // namespace veilnote::cli
