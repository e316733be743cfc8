// Output files against hostile and unlucky paths: links planted by other users, links to
// nowhere, files that appear while the output is written, devices, folders; and whom what they
// write belongs to.
#include "scoped_umask.h"
#include "scratch_folder.h"
#include "veilnote/os/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace veilnote::os {
namespace {

// The user the tests give files and links to when they play another user (as root).
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 65534;

class OutputFiles : public ::testing::Test, protected test::ScratchFolder {
protected:
    // The target is stored as given, so a relative one is resolved from the folder that holds the
    // link, not from the working directory of the test.
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), path(name).c_str()), 0);
    }
    // Follows links and keeps the set-user-ID, set-group-ID and sticky bits, so a test can see
    // that they are gone. A missing file gives 0.
    static mode_t modeOf(const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // A missing file gives the pair of -1 values, which matches none of the expected owners.
    static std::pair<uid_t, gid_t> ownerOf(const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? std::pair{st.st_uid, st.st_gid}
                                              : std::pair{uid_t(-1), gid_t(-1)};
    }
    static bool root() { return ::geteuid() == 0; }
};

// Runs `work` in a child process as the other user, with the umask given; its exit status.
int asOtherUser(mode_t umask, const std::function<int()>& work) {
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights for the cases that follow.
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(umask);
        // The order matters: once the user ID is changed, the process may no longer change its
        // groups. Setting the real, effective and saved IDs together leaves no way back to root. A
        // failure exits with 100, apart from the 0 or 1 that the work returns here.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(otherGroup, otherGroup, otherGroup) != 0 ||
            ::setresuid(otherUser, otherUser, otherUser) != 0) {
            ::_exit(100);
        }
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 101 stands for a child that did not exit by itself, for example one ended by a signal, so a
    // crash is not taken for a result of the work.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

FileFault write(const std::string& path, const std::string& text,
                ExistingOutput existing = ExistingOutput::replace,
                Contents contents = Contents::ciphertext, Readers readers = Readers::usual) {
    OutputFile output(path, existing, readers, contents);
    if (FileFault error = output.open()) {
        return error;
    }
    if (const int error = writeAll(output.descriptor(), text.data(), text.size())) {
        return FileFault::fromErrno(error);
    }
    return output.commit();
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "0%03o", static_cast<unsigned>(mode));
    return text;
}

std::string ownerOnlyOr(Readers readers) {
    return readers == Readers::ownerOnly ? ", owner only" : ", usual readers";
}

// A new file is the owner's alone, whatever the umask would let others have; a umask that takes
// the owner's own bits away is honoured. Private outputs (the editor's recovery copies) are no
// different there. (A file its owner may not read is read here as root.)
TEST_F(OutputFiles, NewFilesAppearWholeAndTheOwnersAlone) {
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {
        {022, 0600}, {077, 0600}, {027, 0600}, {0, 0600}, {0277, 0400}, {0477, 0200},
    };
    for (const auto& c : cases) {
        for (const auto readers : {Readers::usual, Readers::ownerOnly}) {
            for (const auto existing : {ExistingOutput::keep, ExistingOutput::replace}) {
                const FileFault error = [&] {
                    const test::ScopedUmask umask(c.umask);
                    return write(path("out"), "contents", existing, Contents::ciphertext, readers);
                }();
                SCOPED_TRACE("umask " + octal(c.umask) + ownerOnlyOr(readers) +
                             (existing == ExistingOutput::replace ? ", replacing" : ", keeping"));
                ASSERT_FALSE(error) << error.message();
                if ((c.mode & 0400) != 0 || root()) {
                    EXPECT_EQ(read("out"), "contents");
                }
                EXPECT_EQ(modeOf(path("out")), c.mode);
                EXPECT_EQ(entries(), std::vector<std::string>{"out"});
                ASSERT_EQ(::unlink(path("out").c_str()), 0);
            }
        }
    }
}

// A replaced file keeps the permissions it had, whatever the umask; a private output never
// keeps more than 0600 of them.
TEST_F(OutputFiles, ReplacedFilesKeepTheirPermissionsUnlessPrivate) {
    const struct {
        mode_t mode;
        mode_t usual;
        mode_t ownerOnly;
    } cases[] = {
        {0640, 0640, 0600}, {0644, 0644, 0600}, {0604, 0604, 0600},
        {0664, 0664, 0600}, {0600, 0600, 0600}, {0700, 0700, 0600},
    };
    for (const auto& c : cases) {
        for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
            for (const auto readers : {Readers::usual, Readers::ownerOnly}) {
                put("out", "old", c.mode);
                const FileFault error = [&] {
                    const test::ScopedUmask umask(mask);
                    return write(path("out"), "new", ExistingOutput::replace, Contents::ciphertext,
                                 readers);
                }();
                SCOPED_TRACE(octal(c.mode) + " under the umask " + octal(mask) +
                             ownerOnlyOr(readers));
                ASSERT_FALSE(error) << error.message();
                EXPECT_EQ(read("out"), "new");
                EXPECT_EQ(modeOf(path("out")),
                          readers == Readers::ownerOnly ? c.ownerOnly : c.usual);
            }
        }
    }
}

TEST_F(OutputFiles, KeepingRefusesAnExistingFile) {
    put("out", "old", 0604);
    const FileFault error = write(path("out"), "newer", ExistingOutput::keep);
    EXPECT_EQ(error.kind, FileFault::exists);
    EXPECT_EQ(error.message(), "File exists");
    EXPECT_EQ(read("out"), "old");
    EXPECT_EQ(modeOf(path("out")), 0604u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

TEST_F(OutputFiles, PathsThatAreNoFileGiveTheSystemsError) {
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    put("file", "x");
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {path("folder"), EISDIR},      {path("folder/"), EISDIR},   {path("folder/.."), EISDIR},
        {path("missing/out"), ENOENT}, {path("file/out"), ENOTDIR}, {"", ENOENT},
    };
    for (const auto& c : cases) {
        const FileFault error = write(c.path, "x");
        EXPECT_EQ(error.kind, FileFault::system) << c.path;
        EXPECT_EQ(error.code, c.error) << c.path << ": " << error.message();
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"file", "folder"}));
}

TEST_F(OutputFiles, NothingIsCreatedThroughADanglingLink) {
    ASSERT_EQ(::mkdir(path("elsewhere").c_str(), 0755), 0);
    link(path("elsewhere/loot"), "out");
    link("elsewhere/relative-loot", "relative");
    link(path("missing/loot"), "into-missing-folder");
    for (const char* name : {"out", "relative", "into-missing-folder"}) {
        for (const auto existing : {ExistingOutput::keep, ExistingOutput::replace}) {
            EXPECT_EQ(write(path(name), "secret", existing).kind, FileFault::danglingLink);
        }
    }
    EXPECT_EQ(read("elsewhere/loot"), "<missing>");
    EXPECT_EQ(read("elsewhere/relative-loot"), "<missing>");
}

TEST_F(OutputFiles, OwnLinksLeadToTheirTargetWhichIsReplacedOnlyWhenAllowed) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    put("real/notes", "old");
    link("real/notes", "link");
    link(path("link"), "link-to-link");

    EXPECT_EQ(write(path("link"), "new", ExistingOutput::keep).kind, FileFault::exists);
    EXPECT_EQ(read("real/notes"), "old");
    ASSERT_FALSE(write(path("link-to-link"), "new"));
    EXPECT_EQ(read("real/notes"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat(path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays a link";
}

// As root, a link owned by another user can be made on the spot; as anyone else it cannot.
TEST_F(OutputFiles, LinksOwnedByAnotherUserAreNeverFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a link to another user";
    }
    ASSERT_EQ(::chmod(dir().c_str(), 01777), 0); // a shared folder, as /tmp is
    ASSERT_EQ(::mkdir(path("theirs").c_str(), 0755), 0);
    put("theirs/existing", "theirs");
    link(path("theirs/loot"), "planted");
    link(path("theirs/existing"), "planted-existing");
    link(path("planted"), "own-to-planted");
    for (const char* name : {"planted", "planted-existing"}) {
        ASSERT_EQ(::lchown(path(name).c_str(), 65534, 65534), 0);
    }
    for (const char* name : {"planted", "planted-existing", "own-to-planted"}) {
        const FileFault error = write(path(name), "secret");
        EXPECT_EQ(error.kind, FileFault::foreignLink) << name;
    }
    EXPECT_EQ(read("theirs/loot"), "<missing>");
    EXPECT_EQ(read("theirs/existing"), "theirs");
}

TEST_F(OutputFiles, AFileThatAppearsMeanwhileIsKeptUnlessReplacingIsAllowed) {
    OutputFile output(path("out"), ExistingOutput::keep);
    ASSERT_FALSE(output.open());
    ASSERT_EQ(writeAll(output.descriptor(), "mine", 4), 0);
    put("out", "theirs");
    EXPECT_EQ(output.commit().kind, FileFault::exists);
    EXPECT_EQ(read("out"), "theirs");
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

TEST_F(OutputFiles, ALinkPlantedMeanwhileIsReplacedNotWrittenThrough) {
    put("out", "old");
    put("target", "untouched");
    OutputFile output(path("out"), ExistingOutput::replace);
    ASSERT_FALSE(output.open());
    ASSERT_EQ(writeAll(output.descriptor(), "mine", 4), 0);
    // The regular file is swapped for a link between open() and commit(). Replacing must act on
    // the name "out" itself: following the new link would overwrite "target".
    ASSERT_EQ(::unlink(path("out").c_str()), 0);
    link(path("target"), "out");
    ASSERT_FALSE(output.commit());
    EXPECT_EQ(read("target"), "untouched");
    EXPECT_EQ(read("out"), "mine");
    struct stat st {};
    // lstat does not follow links, so a regular file here means that the planted link is gone, and
    // not merely that it leads to one.
    ASSERT_EQ(::lstat(path("out").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(OutputFiles, WhileWritingNothingIsVisibleAndNobodyElseCanRead) {
    put("out", "old", 0644);
    OutputFile output(path("out"), ExistingOutput::replace);
    ASSERT_FALSE(output.open());
    struct stat st {};
    // The mode is read through the descriptor, because the output has no name yet. Group and
    // others must have no access even though the file to be replaced is 0644.
    ASSERT_EQ(::fstat(output.descriptor(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    // Unlike in the tests with named temporaries, nothing shows beside the old file while the
    // output is being written.
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    ASSERT_EQ(writeAll(output.descriptor(), "partial", 7), 0);
    // Giving up after a partial write must leave the old contents in place.
    output.discard();
    EXPECT_EQ(read("out"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

TEST_F(OutputFiles, DevicesAreWrittenInPlaceNeverReplaced) {
    {
        OutputFile output("/dev/null", ExistingOutput::keep);
        ASSERT_FALSE(output.open());
        EXPECT_TRUE(output.writesInPlace());
        EXPECT_EQ(writeAll(output.descriptor(), "x", 1), 0);
        EXPECT_FALSE(output.commit());
    }
    if (::mknod(path("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here";
    }
    link(path("full"), "link-to-full");
    for (const char* name : {"full", "link-to-full"}) {
        const FileFault error = write(path(name), "picture");
        EXPECT_EQ(error.kind, FileFault::system) << name;
        EXPECT_EQ(error.message(), "No space left on device") << name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(path("full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Every folder of the path is walked without following a link of another user's: a shared
// folder's `work -> /home/alice` must not take alice's files. Links of one's own lead on.
TEST_F(OutputFiles, FolderLinksOfAnotherUserAreNeverFollowed) {
    if (!root()) {
        GTEST_SKIP() << "needs root to give a link to another user";
    }
    ASSERT_EQ(::chmod(dir().c_str(), 01777), 0); // a shared folder, as /tmp is
    ASSERT_EQ(::mkdir(path("alice").c_str(), 0700), 0);
    put("alice/notes.txt", "alice's");
    link(path("alice"), "work");
    ASSERT_EQ(::lchown(path("work").c_str(), otherUser, otherGroup), 0);
    link("work/deeper/..", "own-to-theirs");
    ASSERT_EQ(::mkdir(path("alice/deeper").c_str(), 0700), 0);
    for (const char* name : {"work/notes.txt", "work/new.txt", "own-to-theirs/notes.txt"}) {
        for (const auto existing : {ExistingOutput::keep, ExistingOutput::replace}) {
            EXPECT_EQ(write(path(name), "secret", existing).kind, FileFault::foreignLink) << name;
        }
    }
    EXPECT_EQ(read("alice/notes.txt"), "alice's");
    EXPECT_EQ(read("alice/new.txt"), "<missing>");

    link("alice", "mine");
    ASSERT_FALSE(write(path("mine/deeper/../notes.txt"), "mine"));
    EXPECT_EQ(read("alice/notes.txt"), "mine");
}

// The folder is resolved once: swapped for a link to elsewhere while the output is written, the
// output still lands where the path led when it was opened.
TEST_F(OutputFiles, AFolderSwappedMeanwhileDoesNotRedirectTheOutput) {
    ASSERT_EQ(::mkdir(path("work").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("elsewhere").c_str(), 0755), 0);
    for (const auto existing : {ExistingOutput::keep, ExistingOutput::replace}) {
        OutputFile output(path("work/out"), existing);
        ASSERT_FALSE(output.open());
        ASSERT_EQ(writeAll(output.descriptor(), "mine", 4), 0);
        // The open output's folder moves away, and a link to another folder takes its name. Were
        // the path resolved again in commit(), the file would land in "elsewhere".
        ASSERT_EQ(::rename(path("work").c_str(), path("moved").c_str()), 0);
        link(path("elsewhere"), "work");
        ASSERT_FALSE(output.commit());
        EXPECT_EQ(read("moved/out"), "mine");
        EXPECT_EQ(read("elsewhere/out"), "<missing>");
        // Undoes the swap and removes the output, so the second round, with replace, starts from
        // an empty "work" folder too.
        ASSERT_EQ(::unlink(path("work").c_str()), 0);
        ASSERT_EQ(::rename(path("moved").c_str(), path("work").c_str()), 0);
        ASSERT_EQ(::unlink(path("work/out").c_str()), 0);
    }
}

// A replaced file keeps its owner and group where the writer may set them (root saving alice's
// document), and then its permissions; else it becomes the writer's, 0600 as a new file. No
// special bit is ever passed on. Ciphertext over a file keeps its owner where the writer may;
// plaintext becomes the writer's unless the file was theirs. Writers have the usual umask 022,
// which would let everyone read a file of the umask's mode.
TEST_F(OutputFiles, AReplacedFileKeepsItsOwnerOrBecomesTheWritersAlone) {
    if (!root()) {
        GTEST_SKIP() << "needs root to give files to another user";
    }
    constexpr auto cipher = Contents::ciphertext;
    constexpr auto plain = Contents::plaintext;
    const struct {
        const char* name;
        bool writerIsRoot;
        uid_t owner;
        mode_t mode;
        Contents contents;
        std::pair<uid_t, gid_t> ownerAfter;
        mode_t modeAfter;
    } cases[] = {
        {"root saves the other user's private document",
         true,
         otherUser,
         0600,
         cipher,
         {otherUser, otherGroup},
         0600},
        {"root replaces a set-user-ID program of another's",
         true,
         otherUser,
         06777,
         cipher,
         {otherUser, otherGroup},
         0777},
        {"a user replaces someone else's 6777 file with --force",
         false,
         1234,
         06777,
         cipher,
         {otherUser, otherGroup},
         0600},
        {"a user replaces their own set-group-ID file",
         false,
         otherUser,
         02750,
         cipher,
         {otherUser, otherGroup},
         0750},
        {"root decrypts over another user's 6777 file",
         true,
         otherUser,
         06777,
         plain,
         {0, 0},
         0600},
        {"root decrypts over its own file", true, 0, 0640, plain, {0, 0}, 0640},
        {"a user decrypts over their own file",
         false,
         otherUser,
         0640,
         plain,
         {otherUser, otherGroup},
         0640},
        {"a user decrypts over someone else's file with --force",
         false,
         1234,
         0666,
         plain,
         {otherUser, otherGroup},
         0600},
    };
    // A folder everyone may write to, without the sticky bit.
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    for (const auto& c : cases) {
        put("out", "old", c.mode);
        ASSERT_EQ(::chown(path("out").c_str(), c.owner, c.owner == otherUser ? otherGroup : 1234),
                  0);
        ASSERT_EQ(::chmod(path("out").c_str(), c.mode), 0);
        if (c.owner == 0) {
            ASSERT_EQ(::chown(path("out").c_str(), 0, 0), 0);
        }
        const std::string out = path("out");
        const Contents contents = c.contents;
        const auto writeIt = [&out, contents] {
            return write(out, "new", ExistingOutput::replace, contents) ? 1 : 0;
        };
        if (c.writerIsRoot) {
            const int failed = [&] {
                const test::ScopedUmask umask(022);
                return writeIt();
            }();
            ASSERT_EQ(failed, 0) << c.name;
        } else {
            ASSERT_EQ(asOtherUser(022, writeIt), 0) << c.name;
        }
        EXPECT_EQ(read("out"), "new") << c.name;
        EXPECT_EQ(ownerOf(out), c.ownerAfter) << c.name;
        EXPECT_EQ(modeOf(out), c.modeAfter) << c.name;
        ASSERT_EQ(::unlink(out.c_str()), 0);
    }
}

} // namespace
} // namespace veilnote::os
