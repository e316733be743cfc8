// Inputs against hostile and unlucky paths: pipes and devices that would block or flood the
// reader, folders, links planted by other users, links to nowhere.
#include "scratch_folder.h"
#include "veilnote/os/input_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace veilnote::os {
namespace {

// The user a planted link belongs to when a test plays another user (as root).
constexpr uid_t otherUser = 65534;

class InputFiles : public ::testing::Test, protected test::ScratchFolder {
protected:
    // A pipe opened without care waits for a writer for good: the alarm ends such a test.
    void SetUp() override { ::alarm(60); }
    void TearDown() override { ::alarm(0); }

    // What opening `name` gives: the text read, or the refusal.
    std::string opened(const std::string& name, FileFault* refusal = nullptr) const {
        int fd = -1;
        const FileFault error = openInputFile(name.front() == '/' ? name : path(name), fd);
        if (refusal != nullptr) {
            *refusal = error;
        }
        if (error) {
            return "<refused>";
        }
        std::string text(256, '\0');
        const ssize_t n = ::read(fd, text.data(), text.size());
        ::close(fd);
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return text;
    }
    static bool root() { return ::geteuid() == 0; }
};

TEST_F(InputFiles, ARegularFileIsReadAlsoThroughTheUsersOwnLinks) {
    put("notes.vnote", "ciphertext");
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("../notes.vnote", path("sub/link").c_str()), 0);
    ASSERT_EQ(::symlink(dir().c_str(), path("folder-link").c_str()), 0);
    EXPECT_EQ(opened("notes.vnote"), "ciphertext");
    EXPECT_EQ(opened("sub/link"), "ciphertext");
    EXPECT_EQ(opened("folder-link/sub/link"), "ciphertext");
}

// What is refused, and how: each is told apart so that the message says what is wrong.
TEST_F(InputFiles, AnythingButARegularFileIsRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("pipe", path("link-to-pipe").c_str()), 0);
    ASSERT_EQ(::symlink("gone", path("dangling").c_str()), 0);
    struct Case {
        std::string name;
        FileFault::Kind kind;
        int code;
    };
    for (const Case& refused : {
             Case{"pipe", FileFault::notRegular, 0},
             Case{"link-to-pipe", FileFault::notRegular, 0},
             Case{"/dev/zero", FileFault::notRegular, 0},
             Case{"folder", FileFault::notRegular, 0},
             Case{"folder/", FileFault::system, EISDIR},
             Case{"missing", FileFault::system, ENOENT},
             Case{"dangling", FileFault::system, ENOENT},
             Case{"missing/notes.vnote", FileFault::system, ENOENT},
         }) {
        FileFault error;
        EXPECT_EQ(opened(refused.name, &error), "<refused>") << refused.name;
        EXPECT_EQ(error.kind, refused.kind) << refused.name << ": " << error.message();
        EXPECT_EQ(error.code, refused.code) << refused.name << ": " << error.message();
        EXPECT_FALSE(error.message().empty());
    }
}

// Another user's link, at the end of the path or in a folder of it, is never followed: it
// would hand the reader a file the link's owner chose.
TEST_F(InputFiles, ALinkOfAnotherUserIsNotFollowed) {
    if (!root()) {
        GTEST_SKIP() << "needs root to give a link to another user";
    }
    put("notes.vnote", "ciphertext");
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    put("folder/inside", "inside");
    ASSERT_EQ(::symlink("notes.vnote", path("planted").c_str()), 0);
    ASSERT_EQ(::symlink("folder", path("planted-folder").c_str()), 0);
    for (const char* link : {"planted", "planted-folder"}) {
        ASSERT_EQ(::lchown(path(link).c_str(), otherUser, otherUser), 0);
    }
    for (const char* name : {"planted", "planted-folder/inside"}) {
        FileFault error;
        EXPECT_EQ(opened(name, &error), "<refused>") << name;
        EXPECT_EQ(error.kind, FileFault::foreignLink) << name << ": " << error.message();
    }
}

TEST_F(InputFiles, TheDescriptorReadsBlockingAndIsNotInherited) {
    put("notes.vnote", "ciphertext");
    int fd = -1;
    ASSERT_FALSE(openInputFile(path("notes.vnote"), fd));
    const int flags = ::fcntl(fd, F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
}

} // namespace
} // namespace veilnote::os
