// Opening a file to read it, so that neither its path nor what is at the path can hold the reader
// up or lead it astray:
//   - the path is walked as outputs walk it (output_file.h): a symbolic link owned by another
//     user is never followed, in the folders of the path or at its end;
//   - the file is opened non-blocking, so a pipe or a device swapped in for it never blocks the
//     open (a pipe would wait for a writer for good);
//   - what was opened is looked at with fstat, and only a regular file is handed back.
// Plain POSIX: no Qt, no exceptions.
#pragma once

#include <string>

namespace veilnote::os {

// Why an input could not be opened.
struct InputError {
    enum Kind {
        none,
        system,      // `code` holds the errno value (ENOENT: no such file)
        notRegular,  // a folder, a device, a pipe or a socket
        foreignLink, // the path leads through a symbolic link owned by another user
    };
    Kind kind = none;
    int code = 0;

    static InputError fromErrno(int code) { return {system, code}; }
    explicit operator bool() const { return kind != none; }
    // An English sentence, as the system words its own errors.
    std::string message() const;
};

// Opens the regular file at `path` for reading; the descriptor (blocking again, close-on-exec)
// goes to `fd`, whose caller closes it.
InputError openInputFile(const std::string& path, int& fd);

} // namespace veilnote::os
