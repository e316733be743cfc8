/*
 * Resolves a folder path one component at a time. openFolder keeps a queue of components still to
 * visit and one descriptor for the folder reached so far. Each component is opened relative to
 * that descriptor without following links, so a link fails to open, is examined, and has its text
 * spliced into the queue.
 */
#include "path_walk.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote::os::walk {

bool isSpecial(mode_t mode) {
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

bool trustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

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
        // readlinkat cuts a long target silently, so a result that fills the buffer may be
        // incomplete: 256 bytes out of 256 means another try with 512.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

void PathFd::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

int openRoot() {
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

Error openFolder(int base, const std::string& folder, int& linksLeft, int& out) {
    std::deque<std::string> parts;
    auto take = [&parts](const std::string& path, bool atFront) {
        std::deque<std::string> split;
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t slash = path.find('/', start);
            const std::size_t end = slash == std::string::npos ? path.size() : slash;
            // Empty pieces and "." are dropped, so "/a//./b" queues a, b; ".." stays, for openat
            // to resolve from the folder actually reached.
            if (end > start && path.compare(start, end - start, ".") != 0) {
                split.push_back(path.substr(start, end - start));
            }
            start = end + 1;
        }
        if (atFront) {
            // With c still waiting, a link to "x/y" makes the queue x, y, c.
            parts.insert(parts.begin(), split.begin(), split.end());
        } else {
            parts.insert(parts.end(), split.begin(), split.end());
        }
    };
    PathFd current(!folder.empty() && folder.front() == '/'
                       ? openRoot()
                       : ::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) {
        return Error::fromErrno(errno);
    }
    take(folder, false);
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const int next =
            ::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            current.reset(next);
            continue;
        }
        // Saved before fstatat can overwrite it.
        const int error = errno;
        struct stat entry {};
        // A plain file can fail with ENOTDIR just as a link does; fstatat tells them apart.
        if ((error != ENOTDIR && error != ELOOP) ||
            ::fstatat(current.get(), part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(entry.st_mode)) {
            return Error::fromErrno(error);
        }
        if (!trustedOwner(entry.st_uid)) {
            return Error{Error::foreignLink, 0};
        }
        // Starting from 40, the 40th link leaves 0 and is followed; the 41st gives ELOOP.
        if (--linksLeft < 0) {
            return Error::fromErrno(ELOOP);
        }
        const std::string text = readLinkAt(current.get(), part);
        if (text.empty()) {
            return Error::fromErrno(ENOENT);
        }
        // A relative target continues from the folder holding the link, which current still is.
        if (text.front() == '/') {
            current.reset(openRoot());
            if (current.get() < 0) {
                return Error::fromErrno(errno);
            }
        }
        take(text, true);
    }
    // Released so that the destructor does not close it; on an error, out is left untouched.
    out = current.release();
    return {};
}

} // namespace veilnote::os::walk
