// The command line of veilnote-cli, read into options. Nothing here touches a file: paths and
// descriptor numbers are only taken down.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace veilnote::cli {

struct Options {
    QString command; // encrypt, decrypt, show, passwd, info, diff, merge or conflicts
    QString input;   // the file of the commands that take one
    // diff: the old and the new document; merge: the base, mine (written) and theirs.
    QStringList documents;
    QString output;
    bool force = false;
    std::optional<QString> passwordFile;
    std::optional<int> passwordFd;
    std::optional<QString> newPasswordFile; // passwd only
    std::optional<int> newPasswordFd;
    // encrypt and passwd: 5, or 6 for the stronger format; nothing: encrypt writes 6, passwd
    // keeps the document's own.
    std::optional<int> format;
    // decrypt, show, passwd, diff and merge: derive a key that asks for more memory or time than
    // Veilnote derives unasked.
    bool allowCost = false;
};

// What the command line asks for: a command with its options, or only the help or the version.
struct Request {
    enum Kind { run, help, version };
    Kind kind = run;
    Options options;
};

// Reads the arguments (the program name first). Throws Failure (exitUsage) with the reason when
// they do not make a command.
Request parseArguments(const QStringList& arguments);

} // namespace veilnote::cli
