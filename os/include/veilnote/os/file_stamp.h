// A file's identity and last change, to notice it replaced or written by another program between
// two looks.
#pragma once

#include <sys/types.h>

#include <ctime>

namespace veilnote::os {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1; // -1: nothing could be looked at
    timespec modified{};
    timespec changed{}; // also moves when a program sets the modification time back

    // The open file; nothing when fstat fails.
    static FileStamp of(int fd);
    // What opening `path` would reach; nothing when there is no such file.
    static FileStamp at(const char* path);

    bool exists() const { return size >= 0; }
    // The same file with the same data as far as its size and modification time tell; its
    // permissions and links may have changed.
    bool sameData(const FileStamp& other) const;
    // The same, and untouched in any way since.
    friend bool operator==(const FileStamp& a, const FileStamp& b);
};

} // namespace veilnote::os
