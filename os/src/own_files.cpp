#include "veilnote/os/own_files.h"

#include "path_walk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote::os {
namespace {

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

} // namespace

FileFault listOwnFiles(const std::string& folder, std::vector<OwnFile>& files,
                       ListedFolder* listed) {
    files.clear();
    int linksLeft = walk::maximumLinks;
    int pathFd = -1;
    if (const walk::Error error =
            walk::openFolder(AT_FDCWD, folder.empty() ? "." : folder, linksLeft, pathFd)) {
        return error.kind == walk::Error::foreignLink ? FileFault{FileFault::foreignLink, 0}
                                                      : FileFault::fromErrno(error.code);
    }
    const walk::PathFd path(pathFd);
    // The folder's entries are read through a descriptor of the folder the walk reached, so a
    // folder swapped in at the same path meanwhile is not the one listed.
    const int readable = ::openat(path.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) {
        return FileFault::fromErrno(errno);
    }
    const std::unique_ptr<DIR, CloseFolder> entries(::fdopendir(readable));
    if (!entries) {
        const int error = errno;
        ::close(readable);
        return FileFault::fromErrno(error);
    }
    const int dirFd = ::dirfd(entries.get());
    if (listed != nullptr) {
        struct stat st {};
        if (::fstat(dirFd, &st) != 0) {
            return FileFault::fromErrno(errno);
        }
        *listed = {st.st_uid, st.st_mode};
    }
    const uid_t user = ::geteuid();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(entries.get());
        if (entry == nullptr) {
            if (errno != 0) {
                return FileFault::fromErrno(errno);
            }
            break;
        }
        struct stat st {};
        // Not followed: a link is never one of the user's files, whoever owns its target.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != user) {
            continue;
        }
        files.push_back({entry->d_name, st.st_size, st.st_mtim});
    }
    return {};
}

} // namespace veilnote::os
