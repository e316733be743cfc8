// Where the command line takes a password from: the terminal without echo, a file, or an open
// file descriptor. Never from an argument or the environment, where other users and logs see it.
// Passwords are text: input that holds a NUL byte or is not UTF-8 is refused, never altered, so
// that two different byte strings can never stand for the same password.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veilnote::cli {

inline constexpr std::size_t maximumPasswordBytes = std::size_t{64} << 20;

struct PasswordError {
    enum Kind {
        unreadable, // the file or descriptor could not be read
        unusable,   // read, but no password text (NUL byte, not UTF-8, too long)
    };
    Kind kind;
    QString message;
};

// Asks on the controlling terminal with echo off; nothing when there is no terminal.
std::optional<QString> askOnTerminal(const QString& prompt);

// The first line of a file, without its line break. Throws PasswordError.
QString readPasswordFile(const QString& path);

// Reads passwords line by line from a file, opened at the first call and read on from there, so
// that one file can hold a password for each of several documents. Held bytes are wiped when
// the reader goes.
class FilePasswords {
public:
    explicit FilePasswords(QString path) : path_(std::move(path)) {}
    FilePasswords(const FilePasswords&) = delete;
    FilePasswords& operator=(const FilePasswords&) = delete;
    ~FilePasswords();

    // The next line, without its line break: the first one at the first call. Throws
    // PasswordError.
    QString next();

private:
    QString path_;
    int fd_ = -1;
    std::string held_;
};

// Reads passwords line by line from descriptors. What a read brings in after the line stays for
// the next call on the same descriptor, so that two passwords (the current one and a new one)
// can come from one stream. Held bytes are wiped when the reader goes.
class DescriptorPasswords {
public:
    DescriptorPasswords() = default;
    DescriptorPasswords(const DescriptorPasswords&) = delete;
    DescriptorPasswords& operator=(const DescriptorPasswords&) = delete;
    ~DescriptorPasswords();

    // The next line of the descriptor, without its line break. Throws PasswordError.
    QString next(int fd);

private:
    struct Held {
        int fd;
        std::string bytes;
    };
    std::vector<Held> held_;
};

} // namespace veilnote::cli
