// Listing the files of a folder that may be offered to the user: the folder is reached as inputs
// are (input_file.h), never through a symbolic link of another user's, and of what is in it only
// the regular files that are the user's own count. A file another user left in a shared or
// synced folder is never offered, nor is a link, a folder, a pipe or a device.
// Plain POSIX: no Qt, no exceptions.
#pragma once

#include "veilnote/os/file_fault.h"

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

namespace veilnote::os {

struct OwnFile {
    std::string name; // in the folder
    off_t size = 0;
    timespec modified{};
};

// What the folder listed was, once opened: for callers that list only from a folder that is
// private to the user.
struct ListedFolder {
    uid_t owner = 0;
    mode_t mode = 0;
};

// The user's own regular files in the folder `folder` names, in no particular order; `listed`,
// when given, receives what the folder opened was.
FileFault listOwnFiles(const std::string& folder, std::vector<OwnFile>& files,
                       ListedFolder* listed = nullptr);

} // namespace veilnote::os
