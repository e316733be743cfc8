// Output and input files against another user who swaps what a name is between the moment it is
// looked at and the moment it is opened: openat is interposed to make the swap at exactly that
// moment.
#include "scratch_folder.h"
#include "veilnote/os/input_file.h"
#include "veilnote/os/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// When the name is opened to be written in place, or to be read, it is first exchanged with this
// one.
int swapFolder = -1;
std::string swapName;
std::string swapWith;

int swappingOpenat(int dirFd, const char* path, int flags, mode_t mode) {
    if ((flags & (O_CREAT | O_PATH | O_DIRECTORY)) == 0 && (flags & O_TMPFILE) != O_TMPFILE &&
        !swapName.empty() && swapName == path) {
        ::syscall(SYS_renameat2, swapFolder, swapName.c_str(), swapFolder, swapWith.c_str(),
                  RENAME_EXCHANGE);
        swapName.clear();
    }
    return static_cast<int>(::syscall(SYS_openat, dirFd, path, flags, mode));
}
} // namespace

extern "C" int openat(int dirFd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    return swappingOpenat(dirFd, path, flags, mode);
}

// The fortified build (_FORTIFY_SOURCE) calls this one when the flags are not known at compile
// time and no mode is given.
// NOLINTNEXTLINE(bugprone-reserved-identifier): glibc's own name, interposed
extern "C" int __openat_2(int dirFd, const char* path, int flags) {
    return swappingOpenat(dirFd, path, flags, 0);
}

namespace veilnote::os {
namespace {

class SwappedNames : public ::testing::Test, protected test::ScratchFolder {
protected:
    // Should the swap not happen, the output would open the pipe and wait for a reader for
    // good: the test then fails (the alarm ends it) rather than hangs.
    void SetUp() override { ::alarm(120); }
    void TearDown() override {
        ::alarm(0);
        if (swapFolder >= 0) {
            ::close(swapFolder);
            swapFolder = -1;
        }
        swapName.clear();
    }
    // `name` becomes `with` just before it is opened to be written in place or read.
    void swapOnOpen(const std::string& name, const std::string& with) {
        swapFolder = ::open(dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        swapName = name;
        swapWith = with;
    }
};

// A pipe (or a device) is written in place; swapped meanwhile for a hard link to the victim's
// file, the victim's file is not written: neither ciphertext over it nor plaintext into it.
TEST_F(SwappedNames, APipeSwappedForAFileIsNotWritten) {
    for (const auto existing : {ExistingOutput::keep, ExistingOutput::replace}) {
        put("victim", "victim's own", 0600);
        ASSERT_EQ(::mkfifo(path("out").c_str(), 0666), 0);
        ASSERT_EQ(::link(path("victim").c_str(), path("planted").c_str()), 0);
        swapOnOpen("out", "planted");
        const std::string secret = "decrypted text";
        const FileFault error = writeWholeFile(path("out"), secret.data(), secret.size(), existing);
        EXPECT_EQ(error.kind, FileFault::swapped) << error.message();
        EXPECT_EQ(read("victim"), "victim's own");
        struct stat st {};
        ASSERT_EQ(::lstat(path("planted").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the swap happened";
        for (const char* name : {"victim", "out", "planted"}) {
            ASSERT_EQ(::unlink(path(name).c_str()), 0);
        }
    }
}

// Another user swaps a document for a pipe after the reader saw a regular file: the open neither
// waits for a writer (the alarm would end the test) nor hands the pipe over.
TEST_F(SwappedNames, APipeSwappedInBeforeAReadIsRefusedWithoutBlocking) {
    put("notes.vnote", "ciphertext");
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0666), 0);
    swapOnOpen("notes.vnote", "pipe");
    int fd = -1;
    const FileFault error = openInputFile(path("notes.vnote"), fd);
    EXPECT_EQ(error.kind, FileFault::notRegular) << error.message();
    EXPECT_EQ(fd, -1);
    struct stat st {};
    ASSERT_EQ(::lstat(path("notes.vnote").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the swap happened";
}

} // namespace
} // namespace veilnote::os
