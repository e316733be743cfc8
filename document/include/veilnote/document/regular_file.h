// Opening a file for reading only when it is a regular file, reached without a symbolic link of
// another user's: a folder, a device or a pipe is refused, and a pipe swapped in meanwhile
// cannot block the open (os/input_file.h).
#pragma once

#include "veilnote/os/input_file.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace veilnote {

// Opens the file `file` names for reading, in `mode`; on success `file` owns the descriptor.
inline os::FileFault openRegularFile(QFile& file, QIODevice::OpenMode mode) {
    int fd = -1;
    if (const os::FileFault error =
            os::openInputFile(QFile::encodeName(file.fileName()).toStdString(), fd)) {
        return error;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return os::FileFault::fromErrno(EIO);
    }
    return {};
}

} // namespace veilnote
