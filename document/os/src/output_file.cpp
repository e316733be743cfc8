#include "veilnote/os/output_file.h"
#include "veilnote/os/system_message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote::os {
namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int maximumLinks = 40;

bool isSpecial(mode_t mode) {
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// A link may be followed when its owner could have written the target anyway: the user
// running the program, or root. A link planted by anyone else (typically in a shared folder
// such as /tmp) is not.
bool trustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

struct SplitPath {
    std::string folder;
    std::string name;
};

// "a/b/c" -> "a/b", "c"; "c" -> ".", "c"; "/c" -> "/", "c". A path that names a folder
// ("a/", "a/..") has no file name.
bool split(const std::string& path, SplitPath& out) {
    if (path.empty() || path.back() == '/') {
        return false;
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        out = {".", path};
    } else {
        out = {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
    }
    return out.name != "." && out.name != "..";
}

std::string readLinkAt(int dirFd, const std::string& name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(dirFd, name.c_str(), target.data(), target.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Permissions for a new file: what open(2) would give with mode 0666 under the umask. Read
// from /proc rather than set and restored with umask(2), which would race with other threads.
unsigned newFileMode() {
    unsigned mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                break;
            }
        }
        std::fclose(status);
    }
    return 0666u & ~mask;
}

std::string randomSuffix() {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::string suffix(8, 'x');
    for (char& c : suffix) {
        c = letters[device() % (sizeof letters - 1)];
    }
    return suffix;
}

} // namespace

std::string OutputError::message() const {
    switch (kind) {
    case none:
        return {};
    case system:
        return systemMessage(code);
    case exists:
        return systemMessage(EEXIST);
    case danglingLink:
        return "refusing to create a file through a dangling symbolic link";
    case foreignLink:
        return "refusing to follow a symbolic link owned by another user";
    }
    return {};
}

OutputFile::OutputFile(std::string path, ExistingOutput existing)
    : path_(std::move(path)), existing_(existing) {}

OutputFile::~OutputFile() {
    discard();
    if (dirFd_ >= 0) {
        ::close(dirFd_);
    }
}

OutputError OutputFile::open() {
    if (OutputError error = resolve()) {
        return error;
    }
    return inPlace_ ? OutputError{} : createTemporary();
}

// Follows the last component of the path, link by link, to the folder and name that will
// receive the file, or to the device that is written in place.
OutputError OutputFile::resolve() {
    std::string path = path_;
    bool followedLink = false;
    struct stat expected {}; // what the first followed link leads to, for the end of the road
    for (int hop = 0; hop <= maximumLinks; ++hop) {
        SplitPath parts;
        if (!split(path, parts)) {
            return OutputError::fromErrno(path.empty() ? ENOENT : EISDIR);
        }
        if (dirFd_ >= 0) {
            ::close(dirFd_);
        }
        dirFd_ = ::open(parts.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd_ < 0) {
            // A link into a folder that does not exist leads nowhere as well.
            return followedLink && errno == ENOENT ? OutputError{OutputError::danglingLink, 0}
                                                   : OutputError::fromErrno(errno);
        }
        name_ = parts.name;

        struct stat entry {};
        if (::fstatat(dirFd_, name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return OutputError::fromErrno(errno);
            }
            if (followedLink) {
                // A link showed a file that is no longer where its text points (deleted, or
                // swapped meanwhile): nothing is created there.
                return OutputError{OutputError::danglingLink, 0};
            }
            finalMode_ = newFileMode();
            return {};
        }
        if (S_ISLNK(entry.st_mode)) {
            if (!trustedOwner(entry.st_uid)) {
                return OutputError{OutputError::foreignLink, 0};
            }
            struct stat target {};
            if (::fstatat(dirFd_, name_.c_str(), &target, 0) == 0) {
                if (S_ISDIR(target.st_mode)) {
                    return OutputError::fromErrno(EISDIR);
                }
                if (isSpecial(target.st_mode)) {
                    // /dev/stdout and the like lead through /proc links whose text is no path.
                    fd_ = ::openat(dirFd_, name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
                    if (fd_ < 0) {
                        return OutputError::fromErrno(errno);
                    }
                    inPlace_ = true;
                    return {};
                }
                if (!followedLink) {
                    expected = target;
                }
            } else if (errno != ENOENT) {
                return OutputError::fromErrno(errno);
            }
            // Leading nowhere: the walk goes on link by link, so that a link of another user
            // on the way is named as such, and ends as dangling otherwise.
            followedLink = true;
            const std::string text = readLinkAt(dirFd_, name_);
            if (text.empty()) {
                return OutputError::fromErrno(errno != 0 ? errno : ENOENT);
            }
            path = text.front() == '/' ? text : parts.folder + '/' + text;
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            return OutputError::fromErrno(EISDIR);
        }
        if (isSpecial(entry.st_mode)) {
            fd_ = ::openat(dirFd_, name_.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
            if (fd_ < 0) {
                return OutputError::fromErrno(errno);
            }
            inPlace_ = true;
            return {};
        }
        // A regular file.
        if (followedLink && (entry.st_dev != expected.st_dev || entry.st_ino != expected.st_ino)) {
            return OutputError{OutputError::danglingLink, 0};
        }
        if (existing_ == ExistingOutput::keep) {
            return OutputError{OutputError::exists, 0};
        }
        if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
            return OutputError::fromErrno(errno);
        }
        finalMode_ = entry.st_mode & 07777;
        replacesFile_ = true;
        return {};
    }
    return OutputError::fromErrno(ELOOP);
}

OutputError OutputFile::createTemporary() {
    // Unnamed: nothing of it is visible, and it vanishes by itself if the program dies.
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        return {};
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return OutputError::fromErrno(errno);
    }
    // A file system without unnamed files: a hidden name of our own, readable by nobody else.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + name_ + "." + randomSuffix();
        fd_ = ::openat(dirFd_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                       0600);
        if (fd_ >= 0) {
            temporaryName_ = std::move(name);
            return {};
        }
        if (errno != EEXIST) {
            return OutputError::fromErrno(errno);
        }
    }
    return OutputError::fromErrno(EEXIST);
}

OutputError OutputFile::commit() {
    if (fd_ < 0 || committed_) {
        return OutputError::fromErrno(EBADF);
    }
    if (inPlace_) {
        committed_ = true;
        closeDescriptor();
        return {};
    }
    if (::fchmod(fd_, static_cast<mode_t>(finalMode_)) != 0 || ::fdatasync(fd_) != 0) {
        const int error = errno;
        discard();
        return OutputError::fromErrno(error);
    }
    if (OutputError error = putInPlace()) {
        discard();
        return error;
    }
    committed_ = true;
    temporaryName_.clear();
    closeDescriptor();
    return {};
}

// rename(2) and link(2) never follow a link at the destination: whatever is planted at the
// name meanwhile is at most replaced, never written through.
OutputError OutputFile::putInPlace() {
    const bool replace = existing_ == ExistingOutput::replace;
    if (!temporaryName_.empty()) {
        if (replace) {
            return ::renameat(dirFd_, temporaryName_.c_str(), dirFd_, name_.c_str()) == 0
                       ? OutputError{}
                       : OutputError::fromErrno(errno);
        }
        if (::renameat2(dirFd_, temporaryName_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) ==
            0) {
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return errno == EEXIST ? OutputError{OutputError::exists, 0}
                                   : OutputError::fromErrno(errno);
        }
        // No atomic rename without replacing here: a hard link fails just as well when the
        // name is taken; the temporary name then goes.
        if (::linkat(dirFd_, temporaryName_.c_str(), dirFd_, name_.c_str(), 0) != 0) {
            return errno == EEXIST ? OutputError{OutputError::exists, 0}
                                   : OutputError::fromErrno(errno);
        }
        ::unlinkat(dirFd_, temporaryName_.c_str(), 0);
        return {};
    }

    // An unnamed file gets its name through a link, which fails when the name is taken.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    auto linkTo = [&](const std::string& name) {
        if (::linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOENT && errno != EPERM) {
            return errno;
        }
        return ::linkat(AT_FDCWD, self.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    };
    if (!replace) {
        const int error = linkTo(name_);
        return error == 0        ? OutputError{}
               : error == EEXIST ? OutputError{OutputError::exists, 0}
                                 : OutputError::fromErrno(error);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + name_ + "." + randomSuffix();
        const int error = linkTo(name);
        if (error == EEXIST) {
            continue;
        }
        if (error != 0) {
            return OutputError::fromErrno(error);
        }
        if (::renameat(dirFd_, name.c_str(), dirFd_, name_.c_str()) != 0) {
            const int renameError = errno;
            ::unlinkat(dirFd_, name.c_str(), 0);
            return OutputError::fromErrno(renameError);
        }
        return {};
    }
    return OutputError::fromErrno(EEXIST);
}

void OutputFile::discard() {
    if (committed_) {
        return;
    }
    closeDescriptor();
    if (!temporaryName_.empty() && dirFd_ >= 0) {
        ::unlinkat(dirFd_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
}

void OutputFile::closeDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

OutputError writeWholeFile(const std::string& path, const void* data, std::size_t size,
                           ExistingOutput existing) {
    OutputFile file(path, existing);
    if (OutputError error = file.open()) {
        return error;
    }
    if (const int error = writeAll(file.descriptor(), data, size)) {
        return OutputError::fromErrno(error);
    }
    return file.commit();
}

} // namespace veilnote::os
