// veilnote-derive: derives one Argon2id key for the editor, in a process of its own, so that the
// editor can end a derivation nobody wants any more at once (SIGKILL) and have its memory, up to
// 4 GiB, and its copy of the password gone with it. It reads one request from its standard input
// (derive_request.h), writes the key to its standard output and exits. It takes nothing from
// its arguments or its environment.
#include "derive_request.h"

#include "veilnote/core/wipe.h"
#include "veilnote/os/process_hardening.h"

#include <argon2.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace {

using namespace veilnote::derive;

// Reads exactly `size` bytes; false when the input ends or fails first.
bool readExactly(int fd, unsigned char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* from, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, from, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        from += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The request ends where it says it does.
bool atEnd(int fd) {
    unsigned char beyond = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &beyond, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n == 0;
    }
}

// The password's bytes, in pages of their own that are kept out of swap where the system
// allows, and wiped before they go.
class PasswordPages {
public:
    explicit PasswordPages(std::size_t size) : size_(size == 0 ? 1 : size) {
        void* pages =
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages != MAP_FAILED) {
            bytes_ = static_cast<unsigned char*>(pages);
            locked_ = ::mlock(bytes_, size_) == 0;
        }
    }
    ~PasswordPages() {
        if (bytes_ != nullptr) {
            veilnote::wipe(bytes_, size_);
            if (locked_) {
                ::munlock(bytes_, size_);
            }
            ::munmap(bytes_, size_);
        }
    }
    PasswordPages(const PasswordPages&) = delete;
    PasswordPages& operator=(const PasswordPages&) = delete;

    unsigned char* bytes() const { return bytes_; }

private:
    std::size_t size_;
    unsigned char* bytes_ = nullptr;
    bool locked_ = false;
};

int derive() {
    std::array<unsigned char, requestHeaderSize> headerBytes{};
    if (!readExactly(STDIN_FILENO, headerBytes.data(), headerBytes.size())) {
        return requestRefused;
    }
    const auto header = decodeHeader(headerBytes);
    if (!header) {
        return requestRefused;
    }
    std::array<unsigned char, mostSaltBytes> salt{};
    const PasswordPages password(header->passwordLength);
    if (password.bytes() == nullptr) {
        return keyNotMade;
    }
    if (!readExactly(STDIN_FILENO, salt.data(), header->saltLength) ||
        !readExactly(STDIN_FILENO, password.bytes(), header->passwordLength) ||
        !atEnd(STDIN_FILENO)) {
        return requestRefused;
    }

    std::array<unsigned char, mostKeyBytes> key{};
    argon2_context context{};
    context.out = key.data();
    context.outlen = header->keyLength;
    context.pwd = password.bytes();
    context.pwdlen = header->passwordLength;
    context.salt = salt.data();
    context.saltlen = header->saltLength;
    context.t_cost = header->passes;
    context.m_cost = header->memoryKiB;
    context.lanes = header->lanes;
    context.threads = header->lanes;
    context.version = ARGON2_VERSION_13;
    // The password goes as soon as the first block is hashed from it: while the long part
    // runs, this process holds no copy of it.
    context.flags = ARGON2_FLAG_CLEAR_PASSWORD;
    const int made = argon2_ctx(&context, Argon2_id);
    const bool written =
        made == ARGON2_OK && writeAll(STDOUT_FILENO, key.data(), header->keyLength);
    veilnote::wipe(key.data(), key.size());
    if (made != ARGON2_OK) {
        return keyNotMade;
    }
    return written ? keyWritten : keyNotWritten;
}

} // namespace

int main() {
    veilnote::os::hardenProcess("veilnote-derive");
    // Started by the editor with the two pipes and nothing else; should anything else have
    // been left open, it goes now.
    (void)::close_range(STDERR_FILENO + 1, ~0U, 0);
    // An editor that ends without ending this (a crash) takes it along.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return derive();
}
