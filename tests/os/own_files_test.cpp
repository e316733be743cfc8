// Which files of a folder may be offered: the user's own regular files, in a folder reached
// without another user's link.
#include "scratch_folder.h"
#include "veilnote/os/own_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veilnote::os {
namespace {

// Runs listOwnFiles over scratch folders and compares what it returns with the names expected. The
// fixture's `listed` turns each call into a sorted list of names, or a single marker when the
// folder is refused, so both outcomes are checked by comparing vectors. Cases that need an entry
// owned by someone else run only as root, since giving a file or link away takes that privilege;
// the other checks run for any user.
constexpr uid_t otherUser = 65534;

class OwnFiles : public ::testing::Test, protected test::ScratchFolder {
protected:
    // The names listed, sorted; "<refused>" with the fault when the folder was not listed.
    std::vector<std::string> listed(const std::string& folder, FileFault* refusal = nullptr,
                                    ListedFolder* facts = nullptr) const {
        // `refusal` is written on success too, so a fault left by an earlier call does not linger
        // in it.
        std::vector<OwnFile> files;
        const FileFault fault = listOwnFiles(folder, files, facts);
        if (refusal != nullptr) {
            *refusal = fault;
        }
        if (fault) {
            return {"<refused>"};
        }
        std::vector<std::string> names;
        names.reserve(files.size());
        for (const OwnFile& file : files) {
            names.push_back(file.name);
        }
        // Folder entries come in no fixed order, so expected lists must be written in sorted
        // order, as ".hidden" before "notes.vnote".
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool root() { return ::geteuid() == 0; }
};

TEST_F(OwnFiles, OnlyTheUsersOwnRegularFilesAreListed) {
    put("notes.vnote", "ciphertext");
    put(".hidden", "x");
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("notes.vnote", path("link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
    std::vector<std::string> expected{".hidden", "notes.vnote"};
    if (root()) {
        // `expected` stays as it is: the planted file must not be listed.
        put("theirs.vnote", "planted");
        ASSERT_EQ(::chown(path("theirs.vnote").c_str(), otherUser, otherUser), 0);
    }
    ListedFolder facts;
    EXPECT_EQ(listed(dir(), nullptr, &facts), expected);
    EXPECT_EQ(facts.owner, ::geteuid());
    EXPECT_TRUE(S_ISDIR(facts.mode));

    std::vector<OwnFile> files;
    ASSERT_FALSE(listOwnFiles(dir(), files));
    const auto notes = std::find_if(files.begin(), files.end(),
                                    [](const OwnFile& f) { return f.name == "notes.vnote"; });
    // Stops the test here if the name is absent, as the next line would dereference end().
    ASSERT_NE(notes, files.end());
    // "ciphertext" is 10 bytes long.
    EXPECT_EQ(notes->size, 10);
}

TEST_F(OwnFiles, TheFolderIsReachedAsInputsAre) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0700), 0);
    put("real/notes.vnote", "ciphertext");
    ASSERT_EQ(::symlink("real", path("mine").c_str()), 0);
    EXPECT_EQ(listed(path("mine")), std::vector<std::string>{"notes.vnote"});
    EXPECT_EQ(listed(path("mine/")), std::vector<std::string>{"notes.vnote"});

    FileFault refusal;
    EXPECT_EQ(listed(path("missing"), &refusal), std::vector<std::string>{"<refused>"});
    EXPECT_TRUE(refusal.isMissing());
    EXPECT_EQ(listed(path("real/notes.vnote"), &refusal), std::vector<std::string>{"<refused>"});
    EXPECT_EQ(refusal.code, ENOTDIR);

    if (!root()) {
        return; // a link of another user's needs root to make
    }
    ASSERT_EQ(::symlink("real", path("planted").c_str()), 0);
    // lchown changes the link itself; chown would follow it and give away `real` instead.
    ASSERT_EQ(::lchown(path("planted").c_str(), otherUser, otherUser), 0);
    // The second path ends at the user's own `real`, yet is refused because the walk passes
    // through the planted link.
    for (const std::string& through : {path("planted"), path("planted/../real")}) {
        EXPECT_EQ(listed(through, &refusal), std::vector<std::string>{"<refused>"}) << through;
        EXPECT_EQ(refusal.kind, FileFault::foreignLink) << through;
    }
}

} // namespace
} // namespace veilnote::os
