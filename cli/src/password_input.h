// Where the command line takes a password from: the terminal without echo, a file, or an open
// file descriptor. Never from an argument or the environment, where other users and logs see it.
#pragma once

#include <QString>

#include <optional>

namespace veilnote::cli {

struct PasswordError {
    QString message;
};

// Asks on the controlling terminal with echo off; nothing when there is no terminal.
std::optional<QString> askOnTerminal(const QString& prompt);

// The first line of a file or descriptor, without its line break. Throws PasswordError.
QString readPasswordFile(const QString& path);
QString readPasswordFd(int fd);

} // namespace veilnote::cli
