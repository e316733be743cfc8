// Opening a file to read it, so that neither its path nor what is at the path can hold the reader
// up or lead it astray:
//   - the path is walked as outputs walk it (output_file.h): a symbolic link owned by another
//     user is never followed, in the folders of the path or at its end;
//   - the file is opened non-blocking, so a pipe or a device swapped in for it never blocks the
//     open (a pipe would wait for a writer for good);
//   - what was opened is looked at with fstat, and only a regular file is handed back.
// Plain POSIX: no Qt, no exceptions.
#pragma once

#include "veilnote/os/file_fault.h"

#include <string>

namespace veilnote::os {

// Opens the regular file at `path` for reading; the descriptor (blocking again, close-on-exec)
// goes to `fd`, whose caller closes it.
FileFault openInputFile(const std::string& path, int& fd);

} // namespace veilnote::os
