/*
 * Reads one password line at a time from the terminal, a file or a descriptor and turns it into
 * text. The entry points end in readLine, which collects raw bytes in a SecretBytes buffer, cuts
 * them at the line break and hands them to passwordText for the NUL and UTF-8 checks. A caller
 * reading several lines from one stream passes a string for the surplus and must pass the same one
 * next time, or those lines are lost. Failures leave as PasswordError, while destructors wipe the
 * buffer and restore the echo.
 */
#include "password_input.h"

#include "veilnote/core/wipe.h"
#include "veilnote/document/strings.h"
#include "veilnote/os/system_message.h"
#include "veilnote/os/temporary_files.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace veilnote::cli {
namespace {

// Reads from a pipe or a terminal start small, as passwords are, and grow for long ones: every
// byte of room is wiped afterwards.
constexpr std::size_t firstReadSize = std::size_t{4} * 1024;
constexpr std::size_t largestReadSize = std::size_t{64} * 1024;

// Bytes of a password on their way in: wiped when they grow and when they go. The storage is
// not zeroed first: the bytes are about to be read over it.
class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    // Wipes the whole capacity, not just size_: bytes read past a line break lie beyond size_ and
    // may be the next password.
    ~SecretBytes() { wipe(bytes_.get(), capacity_); }

    // Returns room for count bytes after those already held; the caller writes there, then calls
    // grow with what it really wrote. The pointer lasts only until a later call reallocates. With
    // 4096 bytes held in a full 4096-byte buffer and 8192 wanted, the new capacity is max(8192,
    // 12288) = 12288.
    char* spaceFor(std::size_t count) {
        if (capacity_ - size_ < count) {
            const std::size_t capacity = std::max(capacity_ * 2, size_ + count);
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0) {
                std::memcpy(larger.get(), bytes_.get(), size_);
            }
            // Must come before the move below, which frees the old storage.
            wipe(bytes_.get(), capacity_);
            bytes_ = std::move(larger);
            capacity_ = capacity;
        }
        return bytes_.get() + size_;
    }
    void grow(std::size_t count) { size_ += count; }
    void shrink(std::size_t size) { size_ = size; }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

PasswordError systemError(const QString& source) {
    return {PasswordError::unreadable,
            source + QStringLiteral(": ") + QString::fromStdString(os::systemMessage(errno))};
}

// The password text of a line, or why the line holds none.
QString passwordText(const SecretBytes& line, const QString& source) {
    const QByteArrayView bytes(line.data(), static_cast<qsizetype>(line.size()));
    if (bytes.contains('\0')) {
        throw PasswordError{
            PasswordError::unusable,
            localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 password holds NUL")).arg(source)};
    }
    // Stateless makes a multi-byte character cut off at the end an error, instead of something
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The decoding runs when its result is converted to QString above, so the error flag has a
    // meaning only from here on.
    if (decoder.hasError()) {
        throw PasswordError{
            PasswordError::unusable,
            localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 password not UTF-8")).arg(source)};
    }
    return text;
}

// Reads up to the next line break, in large reads; a file is read in one when it can be. Bytes
// read past the line break go to `rest` when it is given (and are wiped otherwise); bytes in
// `rest` from an earlier read come first.
QString readLine(int fd, const QString& source, std::string* rest = nullptr) {
    SecretBytes line;
    std::string carried;
    if (rest != nullptr) {
        carried.swap(*rest);
    }
    const auto keepRest = [&](const char* from, std::size_t size) {
        if (rest != nullptr) {
            rest->assign(from, size);
        }
    };
    const auto carriedEnd = carried.find('\n');
    // Without a line break carriedEnd is npos, the largest size_t, so min picks the whole of
    // carried.
    const std::size_t taken = std::min(carriedEnd, carried.size());
    if (taken > 0) {
        std::memcpy(line.spaceFor(taken), carried.data(), taken);
        line.grow(taken);
    }
    // With "a\nb\nc" carried, "a" is the line and the 5 - 1 - 1 = 3 bytes "b\nc" go back to rest.
    // The read loop is then skipped, so a line already held never waits for input.
    const bool complete = carriedEnd != std::string::npos;
    if (complete) {
        keepRest(carried.data() + carriedEnd + 1, carried.size() - carriedEnd - 1);
    }
    wipe(carried.data(), carried.size());
    struct stat st {};
    std::size_t want = firstReadSize;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // One byte more than the file holds, and at most one past the limit: a 20-byte file asks
        // for 21. A size reported as 0 keeps the small first read.
        want = std::min(static_cast<std::size_t>(st.st_size), maximumPasswordBytes) + 1;
    }
    while (!complete) {
        char* space = line.spaceFor(want);
        const ssize_t n = ::read(fd, space, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw systemError(source);
        }
        // End of input closes the last line even without a line break; with nothing read, the
        // result is empty text, not an error.
        if (n == 0) {
            break;
        }
        want = std::min(std::max(want, firstReadSize) * 2, largestReadSize);
        if (const void* end = std::memchr(space, '\n', static_cast<std::size_t>(n))) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - space);
            keepRest(space + length + 1, static_cast<std::size_t>(n) - length - 1);
            line.grow(length);
            break;
        }
        line.grow(static_cast<std::size_t>(n));
        if (line.size() > maximumPasswordBytes) {
            throw PasswordError{
                PasswordError::unusable,
                localized(QT_TRANSLATE_NOOP("Veilnote", "cli %1 password longer than %2 MiB"))
                    .arg(source)
                    .arg(maximumPasswordBytes >> 20)};
        }
    }
    // Takes one carriage return off, so "secret\r\n" and "secret\n" give the same password.
    if (line.size() > 0 && line.data()[line.size() - 1] == '\r') {
        line.shrink(line.size() - 1);
    }
    return passwordText(line, source);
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

// Echo off while the password is typed, and back on whatever happens.
class HiddenInput {
public:
    // When tcgetattr fails, active_ is false and neither the constructor nor the destructor
    // changes the terminal.
    explicit HiddenInput(int tty) : tty_(tty), active_(::tcgetattr(tty, &saved_) == 0) {
        if (active_) {
            termios hidden = saved_;
            hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            hidden.c_lflag |= ECHONL;
            // Ctrl+C, Ctrl+\ or a hang-up meanwhile must not leave the terminal without echo.
            os::restoreTerminalOnSignals(tty_, saved_);
            ::tcsetattr(tty_, TCSAFLUSH, &hidden);
        }
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;
    ~HiddenInput() {
        if (active_) {
            ::tcsetattr(tty_, TCSAFLUSH, &saved_);
            // Dropped only after the restore, so a signal between the two steps still finds the
            // saved state.
            os::forgetTerminal();
        }
    }

private:
    int tty_;
    // Must be declared before active_: members are initialized in this order, and the initializer
    // of active_ fills saved_ through tcgetattr.
    termios saved_{};
    bool active_;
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
    // Declared after tty, so it is destroyed first and restores the echo while the descriptor is
    // still open.
    const HiddenInput hidden(tty.get());
    return readLine(tty.get(), localized(QT_TRANSLATE_NOOP("Veilnote", "cli terminal")));
}

QString readPasswordFile(const QString& path) {
    const FileDescriptor file(::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throw systemError(path);
    }
    return readLine(file.get(), path);
}

FilePasswords::~FilePasswords() {
    wipe(held_.data(), held_.size());
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QString FilePasswords::next() {
    if (fd_ < 0) {
        fd_ = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            throw systemError(path_);
        }
    }
    return readLine(fd_, path_, &held_);
}

DescriptorPasswords::~DescriptorPasswords() {
    // The descriptors are the caller's and stay open; only the held bytes are wiped.
    for (Held& held : held_) {
        wipe(held.bytes.data(), held.bytes.size());
    }
}

QString DescriptorPasswords::next(int fd) {
    auto held =
        std::find_if(held_.begin(), held_.end(), [fd](const Held& h) { return h.fd == fd; });
    if (held == held_.end()) {
        // Inserting may move the vector's storage, so the iterator is taken anew from the result.
        held = held_.insert(held_.end(), Held{fd, {}});
    }
    return readLine(fd, localized(QT_TRANSLATE_NOOP("Veilnote", "cli descriptor %1")).arg(fd),
                    &held->bytes);
}

} // namespace veilnote::cli
