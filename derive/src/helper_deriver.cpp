#include "veilnote/derive/helper_deriver.h"

#include "derive_request.h"
#include "veilnote/core/key_deriver.h"
#include "veilnote/core/wipe.h"
#include "veilnote/derive/cancel_token.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace veilnote::derive {
namespace {

std::string helperPath;
std::atomic<HelperFault> latestFault{HelperFault::notFound};

// A descriptor of ours, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Both ends of a new pipe, close-on-exec, each above the standard descriptors: the child's
// standard input and output are made from them, and neither may already be one of those.
bool makePipe(Descriptor& read, Descriptor& write) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    read.reset(ends[0]);
    write.reset(ends[1]);
    for (Descriptor* end : {&read, &write}) {
        if (end->get() <= STDERR_FILENO) {
            const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            if (moved < 0) {
                return false;
            }
            end->reset(moved);
        }
    }
    return true;
}

// The helper process: killed and reaped when it goes unless it was reaped before, so that
// none is ever left running or as a zombie.
class HelperProcess {
public:
    HelperProcess() = default;
    ~HelperProcess() {
        if (pid_ > 0) {
            kill();
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts the program with `input` as its standard input and `output` as its standard
    // output, standard error on /dev/null, no other descriptor, an empty environment, default
    // signal handling and a process group of its own (a Ctrl+C at the editor's terminal is the
    // editor's to handle). Returns 0 or the error.
    int start(const std::string& path, int input, int output) {
        posix_spawn_file_actions_t actions;
        if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) {
            return error;
        }
        posix_spawnattr_t attributes;
        if (const int error = ::posix_spawnattr_init(&attributes); error != 0) {
            ::posix_spawn_file_actions_destroy(&actions);
            return error;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        int error = ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        if (error == 0) {
            error = ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        }
        if (error == 0) {
            error = ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                                       O_WRONLY, 0);
        }
        if (error == 0) {
            error = ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        }
        if (error == 0) {
            error = ::posix_spawnattr_setflags(
                &attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                POSIX_SPAWN_SETPGROUP));
        }
        if (error == 0) {
            error = ::posix_spawnattr_setsigmask(&attributes, &none);
        }
        if (error == 0) {
            error = ::posix_spawnattr_setsigdefault(&attributes, &all);
        }
        if (error == 0) {
            error = ::posix_spawnattr_setpgroup(&attributes, 0);
        }
        if (error == 0) {
            std::string name = "veilnote-derive";
            char* const arguments[] = {name.data(), nullptr};
            char* const environment[] = {nullptr};
            pid_t pid = 0;
            error =
                ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environment);
            if (error == 0) {
                pid_ = pid;
            }
        }
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        return error;
    }

    // Waits for the process to end; how it ended, or nothing when that is not to be known (a
    // program that lets the system reap its children).
    std::optional<int> reap() {
        int status = 0;
        pid_t got = 0;
        do {
            got = ::waitpid(pid_, &status, 0);
        } while (got < 0 && errno == EINTR);
        pid_ = 0;
        return got > 0 ? std::optional(status) : std::nullopt;
    }

    // Ends it at once. Once reaped, the system has its memory back.
    void kill() {
        ::kill(pid_, SIGKILL);
        (void)reap();
    }

private:
    pid_t pid_ = 0;
};

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the editor: held
// back on this thread while the request goes out, and taken if it came.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        held_ = ::pthread_sigmask(SIG_BLOCK, &pipeSignal_, &before_) == 0;
    }
    ~PipeSignalHeld() {
        if (!held_) {
            return;
        }
        sigset_t pending;
        if (sigismember(&before_, SIGPIPE) == 0 && ::sigpending(&pending) == 0 &&
            sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            (void)::sigtimedwait(&pipeSignal_, nullptr, &now);
        }
        (void)::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipeSignal_{};
    sigset_t before_{};
    bool held_ = false;
};

// The request, written as the pipe takes it: the header, the salt and the password straight
// from where the core keeps it, no copy of it made here.
class RequestWriter {
public:
    explicit RequestWriter(const Argon2idJob& job)
        : header_(encodeHeader({job.memoryKiB, job.passes, job.lanes,
                                static_cast<std::uint32_t>(job.keyLength),
                                static_cast<std::uint32_t>(job.saltLength),
                                static_cast<std::uint32_t>(job.passwordLength)})),
          parts_{iovec{header_.data(), header_.size()},
                 iovec{const_cast<unsigned char*>(job.salt), job.saltLength},
                 iovec{const_cast<unsigned char*>(job.password), job.passwordLength}} {}

    bool done() const { return next_ == parts_.size(); }

    // What the pipe takes now; false when it will take nothing more (its reader has gone).
    bool writeSome(int fd) {
        while (next_ < parts_.size() && parts_[next_].iov_len == 0) {
            ++next_;
        }
        if (done()) {
            return true;
        }
        const ssize_t n = ::writev(fd, &parts_[next_], static_cast<int>(parts_.size() - next_));
        if (n < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        auto left = static_cast<std::size_t>(n);
        while (left > 0 && next_ < parts_.size()) {
            iovec& part = parts_[next_];
            const std::size_t taken = std::min(left, part.iov_len);
            part.iov_base = static_cast<unsigned char*>(part.iov_base) + taken;
            part.iov_len -= taken;
            left -= taken;
            if (part.iov_len == 0) {
                ++next_;
            }
        }
        return true;
    }

private:
    std::array<unsigned char, requestHeaderSize> header_;
    std::array<iovec, 3> parts_;
    std::size_t next_ = 0;
};

// Registers the waiter's eventfd with the token for as long as it lives.
class CancelWake {
public:
    explicit CancelWake(CancelToken* token)
        : token_(token), fd_(token != nullptr ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1) {
        registered_ = fd_.valid() && token_->wakeOnCancel(fd_.get());
    }
    ~CancelWake() {
        if (registered_) {
            token_->stopWaking();
        }
    }
    CancelWake(const CancelWake&) = delete;
    CancelWake& operator=(const CancelWake&) = delete;

    int fd() const { return registered_ ? fd_.get() : -1; }
    // Without an eventfd (none to be had) the token is looked at now and then instead.
    bool needsLooking() const { return token_ != nullptr && !registered_; }
    bool cancelled() const { return token_ != nullptr && token_->cancelled(); }

private:
    CancelToken* token_;
    Descriptor fd_;
    bool registered_ = false;
};

enum class Run { derived, notDerived, notWanted, notStarted };

Run runHelper(const Argon2idJob& job, CancelToken* token) {
    CancelWake wake(token);
    if (wake.cancelled()) {
        return Run::notWanted;
    }
    Descriptor childInput;
    Descriptor request;
    Descriptor answer;
    Descriptor childOutput;
    if (!makePipe(childInput, request) || !makePipe(answer, childOutput) ||
        ::fcntl(request.get(), F_SETFL, O_NONBLOCK) != 0 ||
        ::fcntl(answer.get(), F_SETFL, O_NONBLOCK) != 0) {
        return Run::notStarted;
    }
    HelperProcess helper;
    if (helper.start(helperPath, childInput.get(), childOutput.get()) != 0) {
        return Run::notStarted;
    }
    childInput.reset();
    childOutput.reset();

    const PipeSignalHeld pipeSignal;
    RequestWriter writer(job);
    std::array<unsigned char, mostKeyBytes + 1> key{};
    std::size_t got = 0;
    for (bool answered = false; !answered;) {
        if (request.valid() && (!writer.writeSome(request.get()) || writer.done())) {
            request.reset(); // the end of the request
        }
        std::array<pollfd, 3> watched{};
        nfds_t count = 0;
        watched[count++] = {answer.get(), POLLIN, 0};
        if (wake.fd() >= 0) {
            watched[count++] = {wake.fd(), POLLIN, 0};
        }
        if (request.valid()) {
            watched[count++] = {request.get(), POLLOUT, 0};
        }
        const int ready = ::poll(watched.data(), count, wake.needsLooking() ? 100 : -1);
        if (ready < 0 && errno != EINTR) {
            wipe(key.data(), key.size());
            return Run::notDerived; // the helper goes with `helper`
        }
        if (wake.cancelled()) {
            helper.kill();
            wipe(key.data(), key.size());
            return Run::notWanted;
        }
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        const ssize_t n = ::read(answer.get(), key.data() + got, key.size() - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            answered = true;
        }
    }
    const std::optional<int> status = helper.reap();
    const bool whole = got == job.keyLength &&
                       (!status || (WIFEXITED(*status) && WEXITSTATUS(*status) == keyWritten));
    if (whole) {
        std::copy_n(key.begin(), got, job.key);
    }
    wipe(key.data(), key.size());
    return whole ? Run::derived : Run::notDerived;
}

// No process is started for what the helper would refuse; the core checked the cost already.
bool fitsTheRequest(const Argon2idJob& job) {
    return job.keyLength <= mostKeyBytes && job.saltLength <= mostSaltBytes &&
           job.passwordLength <= mostPasswordBytes &&
           withinLimits({job.memoryKiB, job.passes, job.lanes,
                         static_cast<std::uint32_t>(job.keyLength),
                         static_cast<std::uint32_t>(job.saltLength),
                         static_cast<std::uint32_t>(job.passwordLength)});
}

} // namespace

KeyDerivationResult deriveInHelper(const Argon2idJob* job) {
    if (job == nullptr) {
        return keyNotDerived;
    }
    if (helperPath.empty() || !fitsTheRequest(*job)) {
        return deriveKeyInProcess(job);
    }
    switch (runHelper(*job, currentCancelToken())) {
    case Run::derived:
        latestFault = HelperFault::none;
        return keyDerived;
    case Run::notDerived:
        return keyNotDerived;
    case Run::notWanted:
        return keyNotWanted;
    case Run::notStarted:
        break;
    }
    latestFault = HelperFault::notStarted;
    return deriveKeyInProcess(job);
}

namespace {

// Owned by this user or root, and not to be written by others, nor its folder.
bool trusted(const struct stat& st) {
    return (st.st_uid == 0 || st.st_uid == ::getuid()) && (st.st_mode & S_IWOTH) == 0;
}

bool usable(const std::string& path) {
    struct stat program {};
    struct stat folder {};
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos ||
        ::stat(path.c_str(), &program) != 0 ||
        ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &folder) != 0) {
        return false;
    }
    return S_ISREG(program.st_mode) && ::access(path.c_str(), X_OK) == 0 && trusted(program) &&
           S_ISDIR(folder.st_mode) && trusted(folder);
}

// The folder of the running executable, from the system rather than from argv[0].
std::string ownFolder() {
    std::array<char, PATH_MAX> path{};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) {
        return {};
    }
    const std::string self(path.data(), static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

} // namespace

HelperFault useHelperProgram() {
    const std::string folder = ownFolder();
    if (!folder.empty() && usable(folder + "/veilnote-derive")) {
        return useHelperProgram(folder + "/veilnote-derive");
    }
    return useHelperProgram(VEILNOTE_DERIVE_INSTALLED);
}

HelperFault useHelperProgram(const std::string& path) {
    if (!usable(path)) {
        stopUsingHelperProgram();
        return HelperFault::notFound;
    }
    helperPath = path;
    latestFault = HelperFault::none;
    setKeyDeriver(&deriveInHelper);
    return HelperFault::none;
}

void stopUsingHelperProgram() {
    setKeyDeriver(nullptr);
    helperPath.clear();
    latestFault = HelperFault::notFound;
}

HelperFault helperFault() {
    return latestFault.load();
}

} // namespace veilnote::derive
