// What veilnote-cli takes from outside: its arguments and its passwords. No file is touched:
// passwords come from memory files and pipes, paths in arguments are only read as text.
//
// Input: one byte n, then n % 8 arguments separated by NUL bytes, then the bytes a password
// file and a password descriptor hold.
//   - The arguments either make a request whose options hang together, or fail with the usage
//     exit code and a message.
//   - A password read from the file, and the two read in turn from one descriptor (the current
//     and the new one of passwd), are exactly their line's bytes, or refused: never altered.
#include "failure.h"
#include "options.h"
#include "password_input.h"

#include <QByteArray>
#include <QList>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace veilnote;
using namespace veilnote::cli;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "cli_input_fuzz: %s\n", what);
    std::abort();
}

void checkArguments(const QList<QByteArray>& arguments) {
    QStringList list{QStringLiteral("veilnote-cli")};
    for (const QByteArray& argument : arguments) {
        list << QString::fromLocal8Bit(argument);
    }
    try {
        const Request request = parseArguments(list);
        if (request.kind != Request::run) {
            return;
        }
        const Options& o = request.options;
        const QStringList commands = {QStringLiteral("encrypt"), QStringLiteral("decrypt"),
                                      QStringLiteral("show"), QStringLiteral("passwd")};
        const bool passwd = o.command == QLatin1String("passwd");
        if (!commands.contains(o.command) || (o.passwordFile && o.passwordFd) ||
            (o.newPasswordFile && o.newPasswordFd) ||
            ((o.newPasswordFile || o.newPasswordFd) && !passwd) ||
            ((passwd || o.command == QLatin1String("show")) && !o.output.isEmpty()) ||
            (o.passwordFd && *o.passwordFd < 0) || (o.newPasswordFd && *o.newPasswordFd < 0)) {
            fault("options that do not hang together were accepted");
        }
    } catch (const Failure& failure) {
        if (failure.code != exitUsage || failure.message.isEmpty()) {
            fault("a usage error without the usage code or a message");
        }
    }
}

// The lines a reader must give for these bytes, one per call: up to a line break, without a
// carriage return before it.
QByteArray expectedLine(const QByteArray& bytes, qsizetype& from) {
    const qsizetype end = bytes.indexOf('\n', from);
    QByteArray line = bytes.mid(from, end < 0 ? -1 : end - from);
    from = end < 0 ? bytes.size() : end + 1;
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return line;
}

// RFC 3629 UTF-8, written out here rather than asked of Qt, which the reader itself uses.
bool isUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto n = static_cast<std::size_t>(bytes.size());
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t extra = 0;
        std::uint32_t min = 0;
        std::uint32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, min = 0x80, value = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, min = 0x800, value = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, min = 0x10000, value = c & 0x07u;
        } else {
            return false;
        }
        if (n - i - 1 < extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (p[i + k] & 0x3Fu);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += 1 + extra;
    }
    return true;
}

template <typename Read> void checkPassword(Read read, const QByteArray& line) {
    try {
        const QString password = read();
        if (password.toUtf8() != line || line.contains('\0') || !isUtf8(line)) {
            fault("a password read is not its line's bytes");
        }
    } catch (const PasswordError& error) {
        if (error.kind != PasswordError::unusable || error.message.isEmpty()) {
            fault("a readable password source reported as unreadable");
        }
        if (!line.contains('\0') && isUtf8(line)) {
            fault("a UTF-8 line without NUL was refused");
        }
    }
}

int memoryFile(const QByteArray& bytes) {
    const int fd = ::memfd_create("password", MFD_CLOEXEC);
    if (fd < 0 ||
        ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) !=
            static_cast<ssize_t>(bytes.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        fault("memory file");
    }
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray input(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    qsizetype at = 0;
    QList<QByteArray> arguments;
    for (int i = 0; i < data[0] % 8 && at <= input.size(); ++i) {
        const qsizetype end = input.indexOf('\0', at);
        arguments << input.mid(at, end < 0 ? -1 : end - at);
        at = end < 0 ? input.size() + 1 : end + 1;
    }
    checkArguments(arguments);
    const QByteArray passwords = at <= input.size() ? input.mid(at) : QByteArray();

    // A password file: its first line (by its path, as --password-file names it).
    const int file = memoryFile(passwords);
    qsizetype from = 0;
    checkPassword([&] { return readPasswordFile(QStringLiteral("/proc/self/fd/%1").arg(file)); },
                  expectedLine(passwords, from));
    ::close(file);

    // A descriptor (a pipe, as from a shell) carrying the current and the new password.
    int pipeEnds[2];
    if (passwords.size() > 60000 || ::pipe(pipeEnds) != 0) {
        return 0;
    }
    if (::write(pipeEnds[1], passwords.constData(), static_cast<std::size_t>(passwords.size())) !=
        static_cast<ssize_t>(passwords.size())) {
        fault("pipe");
    }
    ::close(pipeEnds[1]);
    {
        DescriptorPasswords descriptor;
        from = 0;
        const QByteArray first = expectedLine(passwords, from);
        const QByteArray second = expectedLine(passwords, from);
        checkPassword([&] { return descriptor.next(pipeEnds[0]); }, first);
        checkPassword([&] { return descriptor.next(pipeEnds[0]); }, second);
    }
    ::close(pipeEnds[0]);
    return 0;
}
