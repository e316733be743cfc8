#include "veilnote/os/output_file.h"
#include "path_walk.h"
#include "veilnote/os/system_message.h"
#include "veilnote/os/temporary_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace veilnote::os {
namespace {

using walk::isSpecial;
using walk::maximumLinks;
using walk::readLinkAt;
using walk::split;
using walk::SplitPath;
using walk::trustedOwner;

FileFault fromWalk(const walk::Error& error) {
    switch (error.kind) {
    case walk::Error::none:
        return {};
    case walk::Error::foreignLink:
        return {FileFault::foreignLink, 0};
    case walk::Error::system:
        break;
    }
    return FileFault::fromErrno(error.code);
}

// Permissions for a new file: the owner's alone, 0600, whoever else the umask would let read
// (a document, a container or a decrypted file is nobody else's business, and 0644 under the
// usual 022 would show every user of the machine what is in a decrypted file). Never more than
// the umask allows: one that takes the owner's own read or write bit away (0277, 0477) has it
// taken away here too. Read from /proc rather than set and restored with umask(2), which would
// race with other threads.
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
    return 0600u & ~mask;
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

// A temporary beside the file `name`: named after it, so that one left behind by kill -9 tells
// whose it is, where that fits in a file name; otherwise of a short fixed length, so that a file
// of the longest name can still be replaced.
std::string temporaryNameFor(const std::string& name) {
    std::string beside = "." + name + "." + randomSuffix();
    return beside.size() <= NAME_MAX ? beside : ".veilnote." + randomSuffix();
}

} // namespace

OutputFile::OutputFile(std::string path, ExistingOutput existing, Readers readers,
                       Contents contents)
    : path_(std::move(path)), existing_(existing), readers_(readers), contents_(contents) {}

OutputFile::~OutputFile() {
    discard();
    if (dirFd_ >= 0) {
        ::close(dirFd_);
    }
}

FileFault OutputFile::open() {
    if (FileFault error = resolve()) {
        return error;
    }
    return inPlace_ ? FileFault{} : createTemporary();
}

// Follows the path, folder by folder and link by link, to the folder and name that will
// receive the file, or to the device that is written in place.
FileFault OutputFile::resolve() {
    std::string path = path_;
    bool followedLink = false;
    int linksLeft = maximumLinks;
    struct stat expected {}; // what the first followed link leads to, for the end of the road
    for (;;) {
        SplitPath parts;
        if (!split(path, parts)) {
            return FileFault::fromErrno(path.empty() ? ENOENT : EISDIR);
        }
        // A link's text is read relative to the folder it is in.
        int folder = -1;
        const int base = dirFd_ >= 0 ? dirFd_ : AT_FDCWD;
        const FileFault opened = fromWalk(walk::openFolder(base, parts.folder, linksLeft, folder));
        if (dirFd_ >= 0) {
            ::close(dirFd_);
            dirFd_ = -1;
        }
        if (opened) {
            // A link into a folder that does not exist leads nowhere as well.
            return followedLink && opened.kind == FileFault::system && opened.code == ENOENT
                       ? FileFault{FileFault::danglingLink, 0}
                       : opened;
        }
        dirFd_ = folder;
        name_ = parts.name;

        struct stat entry {};
        if (::fstatat(dirFd_, name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                return FileFault::fromErrno(errno);
            }
            if (followedLink) {
                // A link showed a file that is no longer where its text points (deleted, or
                // swapped meanwhile): nothing is created there.
                return FileFault{FileFault::danglingLink, 0};
            }
            finalMode_ = newFileMode();
            return {};
        }
        if (S_ISLNK(entry.st_mode)) {
            if (!trustedOwner(entry.st_uid)) {
                return FileFault{FileFault::foreignLink, 0};
            }
            if (--linksLeft < 0) {
                return FileFault::fromErrno(ELOOP);
            }
            struct stat target {};
            if (::fstatat(dirFd_, name_.c_str(), &target, 0) == 0) {
                if (S_ISDIR(target.st_mode)) {
                    return FileFault::fromErrno(EISDIR);
                }
                if (isSpecial(target.st_mode)) {
                    // /dev/stdout and the like lead through /proc links whose text is no path.
                    return openInPlace(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, target);
                }
                if (!followedLink) {
                    expected = target;
                }
            } else if (errno != ENOENT) {
                return FileFault::fromErrno(errno);
            }
            // Leading nowhere: the walk goes on link by link, so that a link of another user
            // on the way is named as such, and ends as dangling otherwise.
            followedLink = true;
            path = readLinkAt(dirFd_, name_);
            if (path.empty()) {
                return FileFault::fromErrno(errno != 0 ? errno : ENOENT);
            }
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            return FileFault::fromErrno(EISDIR);
        }
        if (isSpecial(entry.st_mode)) {
            return openInPlace(name_.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, entry);
        }
        // A regular file.
        if (followedLink && (entry.st_dev != expected.st_dev || entry.st_ino != expected.st_ino)) {
            return FileFault{FileFault::danglingLink, 0};
        }
        if (existing_ == ExistingOutput::keep) {
            return FileFault{FileFault::exists, 0};
        }
        if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
            return FileFault::fromErrno(errno);
        }
        ownerId_ = entry.st_uid;
        groupId_ = entry.st_gid;
        replacedMode_ = entry.st_mode & 0777;
        replacesFile_ = true;
        return {};
    }
}

constexpr int pipeBufferWanted = 1 << 20; // what an unprivileged process may ask for by default

// Opens the device or pipe looked at as `seen`, and writes to it only if that is what was
// opened: another user may swap the name for a link to a file of the victim's meanwhile.
FileFault OutputFile::openInPlace(const char* name, int flags, const struct stat& seen) {
    fd_ = ::openat(dirFd_, name, flags);
    if (fd_ < 0) {
        return FileFault::fromErrno(errno);
    }
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !isSpecial(opened.st_mode) ||
        (opened.st_mode & S_IFMT) != (seen.st_mode & S_IFMT) || opened.st_dev != seen.st_dev ||
        opened.st_ino != seen.st_ino || opened.st_rdev != seen.st_rdev) {
        closeDescriptor();
        return FileFault{FileFault::swapped, 0};
    }
    if (S_ISFIFO(opened.st_mode)) {
        // A pipe holds 64 KiB by default, so the reader and this writer would take turns every
        // 64 KiB; a larger one lets both run. Only a wish: the system may keep the size.
        (void)::fcntl(fd_, F_SETPIPE_SZ, pipeBufferWanted);
    }
    inPlace_ = true;
    return {};
}

FileFault OutputFile::createTemporary() {
    // Unnamed: nothing of it is visible, and it vanishes by itself if the program dies.
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        return {};
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return FileFault::fromErrno(errno);
    }
    // A file system without unnamed files: a hidden name of our own, readable by nobody else.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryNameFor(name_);
        // Known to the signal handlers before it exists, whichever thread a signal lands on.
        // (Should the name be taken meanwhile, a signal would remove the file of that name: of
        // someone who guessed 8 random characters, and theirs alone.)
        const int token = registerTemporary(dirFd_, name.c_str());
        fd_ = ::openat(dirFd_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                       0600);
        if (fd_ >= 0) {
            temporaryName_ = std::move(name);
            temporaryToken_ = token;
            return {};
        }
        unregisterTemporary(token);
        if (errno != EEXIST) {
            return FileFault::fromErrno(errno);
        }
    }
    return FileFault::fromErrno(EEXIST);
}

FileFault OutputFile::commit() {
    if (fd_ < 0 || committed_) {
        return FileFault::fromErrno(EBADF);
    }
    if (inPlace_) {
        committed_ = true;
        closeDescriptor();
        return {};
    }
    keepOwner();
    if (::fchmod(fd_, static_cast<mode_t>(finalMode_)) != 0 || ::fdatasync(fd_) != 0) {
        const int error = errno;
        discard();
        return FileFault::fromErrno(error);
    }
    if (FileFault error = putInPlace()) {
        discard();
        return error;
    }
    committed_ = true;
    temporaryName_.clear();
    unregisterTemporary(std::exchange(temporaryToken_, -1));
    closeDescriptor();
    return {};
}

// A replaced file stays its owner's where the writer may give it to them (root saving alice's
// document, or alice her own): then it keeps its permissions. Otherwise it is the writer's now,
// and gets those of a new file, not those someone else chose for their own file. Special bits
// are never passed on: a file written here is no program of anyone's.
void OutputFile::keepOwner() {
    if (!replacesFile_) {
        return;
    }
    bool kept = false;
    if (ownerId_ != ::geteuid() && contents_ == Contents::plaintext) {
        // Not handed to the owner of the file it replaces, nor left readable as they chose.
        kept = false;
    } else if (ownerId_ == ::geteuid()) {
        // A group the writer is not in stays the writer's own: nothing to do about that.
        if (::fchown(fd_, static_cast<uid_t>(-1), groupId_) != 0) {
            groupId_ = 0;
        }
        kept = true;
    } else {
        kept = ::fchown(fd_, ownerId_, groupId_) == 0;
    }
    finalMode_ =
        (kept ? replacedMode_ : newFileMode()) & (readers_ == Readers::ownerOnly ? 0600u : 07777u);
}

// rename(2) and link(2) never follow a link at the destination: whatever is planted at the
// name meanwhile is at most replaced, never written through.
FileFault OutputFile::putInPlace() {
    const bool replace = existing_ == ExistingOutput::replace;
    if (!temporaryName_.empty()) {
        if (replace) {
            return ::renameat(dirFd_, temporaryName_.c_str(), dirFd_, name_.c_str()) == 0
                       ? FileFault{}
                       : FileFault::fromErrno(errno);
        }
        if (::renameat2(dirFd_, temporaryName_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) ==
            0) {
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return errno == EEXIST ? FileFault{FileFault::exists, 0} : FileFault::fromErrno(errno);
        }
        // No atomic rename without replacing here: a hard link fails just as well when the
        // name is taken; the temporary name then goes.
        if (::linkat(dirFd_, temporaryName_.c_str(), dirFd_, name_.c_str(), 0) != 0) {
            return errno == EEXIST ? FileFault{FileFault::exists, 0} : FileFault::fromErrno(errno);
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
        return error == 0        ? FileFault{}
               : error == EEXIST ? FileFault{FileFault::exists, 0}
                                 : FileFault::fromErrno(error);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryNameFor(name_);
        // The complete file has a name for a moment: a signal then removes it first.
        const int token = registerTemporary(dirFd_, name.c_str());
        const int error = linkTo(name);
        if (error != 0) {
            unregisterTemporary(token);
            if (error == EEXIST) {
                continue;
            }
            return FileFault::fromErrno(error);
        }
        const int renamed = ::renameat(dirFd_, name.c_str(), dirFd_, name_.c_str());
        const int renameError = errno;
        unregisterTemporary(token);
        if (renamed != 0) {
            ::unlinkat(dirFd_, name.c_str(), 0);
            return FileFault::fromErrno(renameError);
        }
        return {};
    }
    return FileFault::fromErrno(EEXIST);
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
    unregisterTemporary(std::exchange(temporaryToken_, -1));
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

FileFault writeWholeFile(const std::string& path, const void* data, std::size_t size,
                         ExistingOutput existing, Readers readers) {
    OutputFile file(path, existing, readers);
    if (FileFault error = file.open()) {
        return error;
    }
    if (const int error = writeAll(file.descriptor(), data, size)) {
        return FileFault::fromErrno(error);
    }
    return file.commit();
}

} // namespace veilnote::os
