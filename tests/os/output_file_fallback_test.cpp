// Output files on a file system without unnamed temporary files (O_TMPFILE) or without atomic
// no-replace renames: openat and renameat2 are interposed to fail as such a file system does.
#include "scoped_umask.h"
#include "scratch_folder.h"
#include "veilnote/os/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {
// Read by renameat2 below and set from the test parameter in SetUp before each test, so the same
// tests run with and without the no-replace rename.
bool renameNoReplaceMissing = false;
} // namespace

// Requests for an unnamed temporary fail here, and other opens go on to the kernel with their
// arguments unchanged.
extern "C" int openat(int dirFd, const char* path, int flags, ...) {
    mode_t mode = 0;
    // The caller passes a mode only with these flags, and reading an argument that was not passed
    // is undefined. O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared: a plain
    // folder open must not match.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The raw system call reaches the kernel without coming back into this function.
    return static_cast<int>(::syscall(SYS_openat, dirFd, path, flags, mode));
}

extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath,
                         unsigned flags) noexcept {
    // Only renames that ask for no-replace fail. A plain rename still works, so replacing a file
    // is possible under both parameters.
    if (renameNoReplaceMissing && (flags & RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, oldDir, oldPath, newDir, newPath, flags));
}

namespace veilnote::os {
namespace {

class NamedTemporaryFiles : public ::testing::TestWithParam<bool>, protected test::ScratchFolder {
protected:
    void SetUp() override { renameNoReplaceMissing = GetParam(); }
};

// The single entry seen while the output is open is the named temporary, recognised by its prefix
// ".out." and readable by its owner alone. After discard() the folder must be empty again.
TEST_P(NamedTemporaryFiles, TheTemporaryIsPrivateAndGoesOnEveryWayOut) {
    OutputFile output(path("out"), ExistingOutput::keep);
    ASSERT_FALSE(output.open());
    const std::vector<std::string> during = entries();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".out.", 0), 0u) << during[0];
    struct stat st {};
    ASSERT_EQ(::stat(path(during[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    output.discard();
    EXPECT_TRUE(entries().empty());
}

TEST_P(NamedTemporaryFiles, KeepingStillRefusesAFileThatAppeared) {
    OutputFile output(path("out"), ExistingOutput::keep);
    ASSERT_FALSE(output.open());
    ASSERT_EQ(writeAll(output.descriptor(), "mine", 4), 0);
    std::ofstream(path("out")) << "theirs";
    EXPECT_EQ(output.commit().kind, FileFault::exists);
    EXPECT_EQ(read("out"), "theirs");
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

mode_t modeOf(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Under the usual umask, which would let everyone read: the new file is the owner's alone, the
// replaced one keeps what it had.
TEST_P(NamedTemporaryFiles, NewAndReplacedFilesArriveWithTheirPermissions) {
    const test::ScopedUmask umask(022);
    const std::string first = "first";
    ASSERT_FALSE(writeWholeFile(path("out"), first.data(), first.size(), ExistingOutput::keep));
    EXPECT_EQ(modeOf(path("out")), 0600u);
    ASSERT_EQ(::chmod(path("out").c_str(), 0644), 0);
    const std::string second = "second";
    ASSERT_FALSE(
        writeWholeFile(path("out"), second.data(), second.size(), ExistingOutput::replace));
    EXPECT_EQ(read("out"), "second");
    EXPECT_EQ(modeOf(path("out")), 0644u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

// A temporary named after its file would not fit beside a file of the longest names: those get
// a short one, and are written and replaced all the same.
TEST_P(NamedTemporaryFiles, FilesOfTheLongestNamesAreWrittenAndReplaced) {
    for (const std::size_t length :
         {std::size_t{200}, std::size_t{245}, std::size_t{246}, std::size_t{255}}) {
        const std::string name(length, 'n');
        for (const char* text : {"first", "second"}) {
            const FileFault error =
                writeWholeFile(path(name), text, std::strlen(text), ExistingOutput::replace);
            EXPECT_FALSE(error) << length << ": " << error.message();
            EXPECT_EQ(read(name), text) << length;
        }
        EXPECT_EQ(entries(), std::vector<std::string>{name}) << length;
        ASSERT_EQ(::unlink(path(name).c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(RenameWithoutReplace, NamedTemporaryFiles, ::testing::Values(false, true));

} // namespace
} // namespace veilnote::os
