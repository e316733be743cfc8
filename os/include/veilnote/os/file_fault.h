// Why a file could not be opened, read or written: the one vocabulary of file errors, for inputs
// and outputs alike. The layers above pass these kinds on (adding only what they know beyond
// them), and the edges word each of them in the user's language. Plain POSIX: no Qt.
#pragma once

#include <cerrno>
#include <string>

namespace veilnote::os {

struct FileFault {
    enum Kind {
        none,
        system,       // `code` holds the errno value: ENOENT (nothing there), EACCES, ENOSPC...
        notRegular,   // an input that is a folder, a device, a pipe or a socket
        foreignLink,  // the path leads through a symbolic link owned by another user
        danglingLink, // an output path that is a symbolic link to nothing
        swapped,      // what the path names changed between looking at it and opening it
        exists,       // something is at an output path, and replacing was not allowed
    };
    Kind kind = none;
    int code = 0;

    static FileFault fromErrno(int code) { return {system, code}; }
    explicit operator bool() const { return kind != none; }
    bool isMissing() const { return kind == system && code == ENOENT; }
    bool isNotPermitted() const { return kind == system && (code == EACCES || code == EPERM); }
    // An English sentence, as the system words its own errors ("No space left on device"), for
    // logs: the users are told in their language, by the windows and the command line.
    std::string message() const;
};

} // namespace veilnote::os
