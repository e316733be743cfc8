// Opening a file for reading only when it is a regular file: a folder, a device or a pipe is
// refused before it is opened (opening a pipe would block), and checked again once open, in case
// the path was swapped in between.
#pragma once

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace veilnote {

enum class OpenRefusal { none, noSuchFile, notRegularFile, openFailed };

inline OpenRefusal openRegularFile(QFile& file, QIODevice::OpenMode mode) {
    const QFileInfo info(file.fileName());
    if (!info.exists()) {
        return OpenRefusal::noSuchFile;
    }
    if (!info.isFile()) {
        return OpenRefusal::notRegularFile;
    }
    if (!file.open(mode)) {
        return OpenRefusal::openFailed;
    }
    struct stat st {};
    if (fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.close();
        return OpenRefusal::notRegularFile;
    }
    return OpenRefusal::none;
}

} // namespace veilnote
