#include "password_input.h"

#include <openssl/crypto.h>

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace veilnote::cli {
namespace {

// Reads up to the first line break; the bytes read are wiped once turned into text.
QString readLine(int fd, const QString& source) {
    QByteArray bytes;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw PasswordError{source + QStringLiteral(": ") +
                                QString::fromLocal8Bit(std::strerror(errno))};
        }
        if (n == 0 || c == '\n') {
            break;
        }
        bytes.append(c);
    }
    if (bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    QString text = QString::fromUtf8(bytes);
    OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return text;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::optional<QString> askOnTerminal(const QString& prompt) {
    const FileDescriptor tty(::open("/dev/tty", O_RDWR | O_CLOEXEC));
    if (tty.get() < 0) {
        return std::nullopt;
    }
    const QByteArray promptBytes = prompt.toLocal8Bit();
    (void)!::write(tty.get(), promptBytes.constData(),
                   static_cast<std::size_t>(promptBytes.size()));

    termios saved{};
    const bool canHide = ::tcgetattr(tty.get(), &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden.c_lflag |= ECHONL;
        ::tcsetattr(tty.get(), TCSAFLUSH, &hidden);
    }
    QString password;
    try {
        password = readLine(tty.get(), QStringLiteral("terminal"));
    } catch (...) {
        if (canHide) {
            ::tcsetattr(tty.get(), TCSAFLUSH, &saved);
        }
        throw;
    }
    if (canHide) {
        ::tcsetattr(tty.get(), TCSAFLUSH, &saved);
    }
    return password;
}

QString readPasswordFile(const QString& path) {
    const FileDescriptor file(::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throw PasswordError{path + QStringLiteral(": ") +
                            QString::fromLocal8Bit(std::strerror(errno))};
    }
    return readLine(file.get(), path);
}

QString readPasswordFd(int fd) {
    return readLine(fd, QStringLiteral("descriptor ") + QString::number(fd));
}

} // namespace veilnote::cli
