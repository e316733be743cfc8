// Walking a path the way both outputs and inputs do: one component at a time from `/` or a
// folder, a symbolic link on the way followed only when its owner could have written its target
// anyway (the user running the program, or root). A link planted by anyone else, typically in a
// shared folder such as /tmp, is never followed.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>

namespace veilnote::os::walk {

// As many links as the kernel itself follows before it gives up with ELOOP.
inline constexpr int maximumLinks = 40;

// Why a walk stopped short.
struct Error {
    enum Kind { none, system, foreignLink };
    Kind kind = none;
    int code = 0; // errno, for `system`

    static Error fromErrno(int code) { return {system, code}; }
    explicit operator bool() const { return kind != none; }
};

bool isSpecial(mode_t mode); // a device, a pipe or a socket
bool trustedOwner(uid_t owner);

struct SplitPath {
    std::string folder;
    std::string name;
};
// "a/b/c" -> "a/b", "c"; "c" -> ".", "c"; "/c" -> "/", "c". False for a path that names a
// folder ("a/", "a/..") and so has no file name.
bool split(const std::string& path, SplitPath& out);

// A link's text; empty when it cannot be read.
std::string readLinkAt(int dirFd, const std::string& name);

// An O_PATH (or any) descriptor that closes itself.
class PathFd {
public:
    explicit PathFd(int fd = -1) : fd_(fd) {}
    PathFd(const PathFd&) = delete;
    PathFd& operator=(const PathFd&) = delete;
    ~PathFd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_;
};

int openRoot();

// Opens the folder `folder` names, relative to `base` when it is relative, component by
// component, following only trusted links. `linksLeft` counts the links followed, as the kernel
// does. The descriptor goes to `out`.
Error openFolder(int base, const std::string& folder, int& linksLeft, int& out);

} // namespace veilnote::os::walk
