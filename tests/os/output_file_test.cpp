// Output files against hostile and unlucky paths: links planted by other users, links to
// nowhere, files that appear while the output is written, devices, folders.
#include "scratch_folder.h"
#include "veilnote/os/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace veilnote::os {
namespace {

class OutputFiles : public ::testing::Test, protected test::ScratchFolder {
protected:
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), path(name).c_str()), 0);
    }
    static mode_t modeOf(const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

OutputError write(const std::string& path, const std::string& text,
                  ExistingOutput existing = ExistingOutput::replace) {
    return writeWholeFile(path, text.data(), text.size(), existing);
}

TEST_F(OutputFiles, NewFileAppearsWholeWithTheUsualPermissions) {
    const mode_t mask = ::umask(027);
    const OutputError error = write(path("out"), "contents", ExistingOutput::keep);
    ::umask(mask);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(read("out"), "contents");
    EXPECT_EQ(modeOf(path("out")), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

TEST_F(OutputFiles, ReplacingKeepsTheOldPermissionsAndKeepingRefuses) {
    put("out", "old", 0604);
    ASSERT_FALSE(write(path("out"), "new"));
    EXPECT_EQ(read("out"), "new");
    EXPECT_EQ(modeOf(path("out")), 0604u);

    const OutputError error = write(path("out"), "newer", ExistingOutput::keep);
    EXPECT_EQ(error.kind, OutputError::exists);
    EXPECT_EQ(error.message(), "File exists");
    EXPECT_EQ(read("out"), "new");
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
        const OutputError error = write(c.path, "x");
        EXPECT_EQ(error.kind, OutputError::system) << c.path;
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
            EXPECT_EQ(write(path(name), "secret", existing).kind, OutputError::danglingLink);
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

    EXPECT_EQ(write(path("link"), "new", ExistingOutput::keep).kind, OutputError::exists);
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
        const OutputError error = write(path(name), "secret");
        EXPECT_EQ(error.kind, OutputError::foreignLink) << name;
    }
    EXPECT_EQ(read("theirs/loot"), "<missing>");
    EXPECT_EQ(read("theirs/existing"), "theirs");
}

TEST_F(OutputFiles, AFileThatAppearsMeanwhileIsKeptUnlessReplacingIsAllowed) {
    OutputFile output(path("out"), ExistingOutput::keep);
    ASSERT_FALSE(output.open());
    ASSERT_EQ(writeAll(output.descriptor(), "mine", 4), 0);
    put("out", "theirs");
    EXPECT_EQ(output.commit().kind, OutputError::exists);
    EXPECT_EQ(read("out"), "theirs");
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

TEST_F(OutputFiles, ALinkPlantedMeanwhileIsReplacedNotWrittenThrough) {
    put("out", "old");
    put("target", "untouched");
    OutputFile output(path("out"), ExistingOutput::replace);
    ASSERT_FALSE(output.open());
    ASSERT_EQ(writeAll(output.descriptor(), "mine", 4), 0);
    ASSERT_EQ(::unlink(path("out").c_str()), 0);
    link(path("target"), "out");
    ASSERT_FALSE(output.commit());
    EXPECT_EQ(read("target"), "untouched");
    EXPECT_EQ(read("out"), "mine");
    struct stat st {};
    ASSERT_EQ(::lstat(path("out").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(OutputFiles, WhileWritingNothingIsVisibleAndNobodyElseCanRead) {
    put("out", "old", 0644);
    OutputFile output(path("out"), ExistingOutput::replace);
    ASSERT_FALSE(output.open());
    struct stat st {};
    ASSERT_EQ(::fstat(output.descriptor(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    ASSERT_EQ(writeAll(output.descriptor(), "partial", 7), 0);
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
        const OutputError error = write(path(name), "picture");
        EXPECT_EQ(error.kind, OutputError::system) << name;
        EXPECT_EQ(error.message(), "No space left on device") << name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(path("full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

} // namespace
} // namespace veilnote::os
