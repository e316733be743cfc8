// Interposed into a program under test with LD_PRELOAD:
//   - VEILNOTE_PROBE_REPORT=FILE: at exit, writes "dumpable D core C" to FILE, the process's
//     dumpable flag and core file limit as the program left them;
//   - VEILNOTE_PROBE_APPEAR=PATH: when the program syncs a file to disk (just before it puts
//     its output in place), a file of another writer appears at PATH;
//   - VEILNOTE_PROBE_CHANGE=PATH: when the program seeks back to the start of the file at PATH
//     (for a second pass over it), another writer changes a bit of it first: of the byte at
//     VEILNOTE_PROBE_CHANGE_AT (an offset from the end when negative; 200 when not given);
//   - VEILNOTE_PROBE_NO_TMPFILE=1: the file system has no unnamed temporary files (O_TMPFILE
//     fails as on FUSE);
//   - VEILNOTE_PROBE_SIGNAL=WHEN:NUMBER: the program gets signal NUMBER when it syncs its output
//     (WHEN "sync", with the output complete but not in place) or as it renames a file into
//     place (WHEN "rename").
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Sends the signal asked for at this moment, if any.
void signalAt(const char* moment) {
    const char* setting = std::getenv("VEILNOTE_PROBE_SIGNAL");
    const std::size_t length = std::strlen(moment);
    if (setting != nullptr && std::strncmp(setting, moment, length) == 0 &&
        setting[length] == ':') {
        ::raise(std::atoi(setting + length + 1));
    }
}

} // namespace

extern "C" int openat(int dirFd, const char* path, int flags, ...) {
    using Open = int (*)(int, const char*, int, ...);
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("VEILNOTE_PROBE_NO_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(dirFd, path, flags, mode);
}

extern "C" int renameat(int oldDir, const char* oldPath, int newDir, const char* newPath) {
    using Rename = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    signalAt("rename");
    return real(oldDir, oldPath, newDir, newPath);
}

extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath,
                         unsigned flags) {
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    signalAt("rename");
    return real(oldDir, oldPath, newDir, newPath, flags);
}

extern "C" int fdatasync(int fd) {
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fdatasync"));
    signalAt("sync");
    const int result = real(fd);
    if (const char* path = std::getenv("VEILNOTE_PROBE_APPEAR")) {
        const int other = ::open(path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (other >= 0) {
            static const char theirs[] = "theirs";
            (void)!::write(other, theirs, std::strlen(theirs));
            ::close(other);
        }
    }
    return result;
}

namespace {

void changeIfWatched(int fd) {
    const char* path = std::getenv("VEILNOTE_PROBE_CHANGE");
    struct stat watched {};
    struct stat seeked {};
    if (path == nullptr || ::stat(path, &watched) != 0 || ::fstat(fd, &seeked) != 0 ||
        watched.st_ino != seeked.st_ino || watched.st_dev != seeked.st_dev) {
        return;
    }
    const char* at = std::getenv("VEILNOTE_PROBE_CHANGE_AT");
    off_t offset = at != nullptr ? std::atoll(at) : 200;
    if (offset < 0) {
        offset += watched.st_size;
    }
    const int other = ::open(path, O_RDWR | O_CLOEXEC);
    unsigned char byte = 0;
    if (other >= 0 && ::pread(other, &byte, 1, offset) == 1) {
        byte ^= 4;
        (void)!::pwrite(other, &byte, 1, offset);
    }
    if (other >= 0) {
        ::close(other);
    }
}

} // namespace

extern "C" off_t lseek(int fd, off_t offset, int whence) {
    using Seek = off_t (*)(int, off_t, int);
    static const auto real = reinterpret_cast<Seek>(::dlsym(RTLD_NEXT, "lseek"));
    if (offset == 0 && whence == SEEK_SET) {
        changeIfWatched(fd);
    }
    return real(fd, offset, whence);
}

extern "C" off64_t lseek64(int fd, off64_t offset, int whence) {
    using Seek = off64_t (*)(int, off64_t, int);
    static const auto real = reinterpret_cast<Seek>(::dlsym(RTLD_NEXT, "lseek64"));
    if (offset == 0 && whence == SEEK_SET) {
        changeIfWatched(fd);
    }
    return real(fd, offset, whence);
}

namespace {

__attribute__((destructor)) void reportAtExit() {
    const char* path = std::getenv("VEILNOTE_PROBE_REPORT");
    if (path == nullptr) {
        return;
    }
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    if (FILE* report = std::fopen(path, "we")) {
        std::fprintf(report, "dumpable %d core %llu\n", ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),
                     static_cast<unsigned long long>(core.rlim_cur));
        std::fclose(report);
    }
}

} // namespace
