/*
 * Builds stamps from stat results and compares them, by data alone or with the change time too.
 */
#include "veilnote/os/file_stamp.h"

#include <sys/stat.h>

namespace veilnote::os {
namespace {

FileStamp stampFrom(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

FileStamp FileStamp::of(int fd) {
    struct stat st {};
    // On failure the default stamp's size of -1 makes exists() false; two such stamps compare
    // equal.
    return ::fstat(fd, &st) == 0 ? stampFrom(st) : FileStamp{};
}

FileStamp FileStamp::at(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? stampFrom(st) : FileStamp{};
}

bool FileStamp::sameData(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified);
}

// Stricter than sameData: a chmod alone moves the change time and makes the stamps differ.
bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.sameData(b) && sameTime(a.changed, b.changed);
}

} // namespace veilnote::os
