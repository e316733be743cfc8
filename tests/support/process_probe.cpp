// Interposed into a program under test with LD_PRELOAD:
//   - VEILNOTE_PROBE_REPORT=FILE: at exit, writes "dumpable D core C" to FILE, the process's
//     dumpable flag and core file limit as the program left them;
//   - VEILNOTE_PROBE_APPEAR=PATH: when the program syncs a file to disk (just before it puts
//     its output in place), a file of another writer appears at PATH;
//   - VEILNOTE_PROBE_CHANGE=PATH: when the program seeks back to the start of the file at PATH
//     (for a second pass over it), another writer changes a byte of it first.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int fdatasync(int fd) {
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fdatasync"));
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
    const int other = ::open(path, O_RDWR | O_CLOEXEC);
    unsigned char byte = 0;
    if (other >= 0 && ::pread(other, &byte, 1, 200) == 1) {
        byte ^= 1;
        (void)!::pwrite(other, &byte, 1, 200);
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
