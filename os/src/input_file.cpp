#include "veilnote/os/input_file.h"

#include "path_walk.h"
#include "veilnote/os/system_message.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote::os {
namespace {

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

// Opens `name` in `dirFd` if it is a regular file, and makes sure what was opened is one: the
// name may be swapped for a pipe between the look and the open.
FileFault openRegular(int dirFd, const std::string& name, int& fd) {
    walk::PathFd opened(
        ::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (opened.get() < 0) {
        return FileFault::fromErrno(errno);
    }
    struct stat st {};
    if (::fstat(opened.get(), &st) != 0) {
        return FileFault::fromErrno(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return {FileFault::notRegular, 0};
    }
    const int flags = ::fcntl(opened.get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return FileFault::fromErrno(errno);
    }
    fd = opened.release();
    return {};
}

} // namespace

FileFault openInputFile(const std::string& path, int& fd) {
    std::string current = path;
    int linksLeft = walk::maximumLinks;
    walk::PathFd folder;
    for (;;) {
        walk::SplitPath parts;
        if (!walk::split(current, parts)) {
            return FileFault::fromErrno(current.empty() ? ENOENT : EISDIR);
        }
        // A link's text is read relative to the folder it is in.
        int next = -1;
        const int base = folder.get() >= 0 ? folder.get() : AT_FDCWD;
        if (const FileFault error =
                fromWalk(walk::openFolder(base, parts.folder, linksLeft, next))) {
            return error;
        }
        folder.reset(next);

        struct stat entry {};
        if (::fstatat(folder.get(), parts.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            return FileFault::fromErrno(errno);
        }
        if (S_ISLNK(entry.st_mode)) {
            if (!walk::trustedOwner(entry.st_uid)) {
                return {FileFault::foreignLink, 0};
            }
            if (--linksLeft < 0) {
                return FileFault::fromErrno(ELOOP);
            }
            current = walk::readLinkAt(folder.get(), parts.name);
            if (current.empty()) {
                return FileFault::fromErrno(ENOENT);
            }
            continue;
        }
        // Anything but a regular file is refused before it is opened: opening a device can
        // have effects of its own.
        if (!S_ISREG(entry.st_mode)) {
            return {FileFault::notRegular, 0};
        }
        const FileFault opened = openRegular(folder.get(), parts.name, fd);
        // Swapped for a link between the look and the open: looked at again, as often as a
        // path may hold links.
        if (opened.kind == FileFault::system && opened.code == ELOOP && --linksLeft >= 0) {
            continue;
        }
        return opened;
    }
}

} // namespace veilnote::os
