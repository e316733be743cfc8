// Writing an output file so that the path cannot be turned against the user who writes it:
//   - the result appears only complete, written to an unnamed (or private, mode 0600) temporary
//     file beside the target and put in place in one step once it is on disk; a signal that
//     ends the program removes a named temporary first (temporary_files.h);
//   - a symbolic link owned by another user is never followed, in the folders of the path or at
//     its end, and nothing is ever created through a dangling link; links of the user's own (or
//     root's) lead to their target;
//   - the folder is resolved once: every later step is relative to it, so a folder swapped
//     meanwhile cannot redirect the output;
//   - unless replacing is allowed, the output is put in place only if nothing is at the path at
//     that moment, so a file that appeared meanwhile is left alone;
//   - a new file is its owner's alone: 0600, whatever the umask lets others have, and less only
//     if the umask takes the owner's own read or write bit away;
//   - a replaced file keeps its owner and group where the writer may set them, and then its
//     permissions; otherwise it becomes the writer's, 0600 as a new file. Set-user-ID,
//     set-group-ID and sticky bits are never passed on. Plaintext is never handed to another
//     user that way: written over a file someone else owns, it becomes the writer's;
//   - a device or a pipe (/dev/null, /dev/stdout) is written in place, never replaced, and only
//     if what was opened is the very device or pipe that was looked at.
// Plain POSIX: no Qt, no exceptions.
#pragma once

#include "veilnote/os/file_fault.h"

#include <cstddef>
#include <string>

struct stat;

namespace veilnote::os {

enum class ExistingOutput {
    keep,    // fail with `exists` when anything is at the path
    replace, // an existing regular file is replaced whole
};

// Who may read a replacing file besides its owner. A new file is 0600 either way.
enum class Readers {
    usual,     // as the replaced file had it
    ownerOnly, // nobody: never more than 0600, whatever the replaced file said
};

// What the output holds, which decides whose a replaced file becomes.
enum class Contents {
    ciphertext, // a replaced file keeps its owner (root saving alice's document leaves it hers)
    plaintext,  // ... unless it is another user's: the plaintext is the writer's own
};

class OutputFile {
public:
    OutputFile(std::string path, ExistingOutput existing, Readers readers = Readers::usual,
               Contents contents = Contents::ciphertext);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile(); // discards whatever was not committed

    // Resolves the path and opens what the bytes are written to.
    FileFault open();
    int descriptor() const { return fd_; }
    // A device or a pipe: the bytes go straight to it, and commit only ends the writing.
    bool writesInPlace() const { return inPlace_; }

    // Puts the complete file in place: its permissions (those of the file it replaces, or 0600
    // for a new file), on disk, then under its name.
    FileFault commit();
    // Throws the written bytes away; a file that was at the path stays as it was.
    void discard();

private:
    FileFault resolve();
    FileFault openInPlace(const char* name, int flags, const struct stat& seen);
    FileFault createTemporary();
    void keepOwner();
    FileFault putInPlace();
    void closeDescriptor();

    std::string path_;
    ExistingOutput existing_;
    Readers readers_;
    Contents contents_;
    int dirFd_ = -1;
    std::string name_;          // the final name in dirFd_
    std::string temporaryName_; // a named temporary file, when the file system has no unnamed ones
    int temporaryToken_ = -1;   // its registration, for removal on a signal
    int fd_ = -1;
    unsigned finalMode_ = 0;
    bool inPlace_ = false;
    bool replacesFile_ = false;
    bool committed_ = false;
    // The file replaced: its owner, group and permissions.
    unsigned ownerId_ = 0;
    unsigned groupId_ = 0;
    unsigned replacedMode_ = 0;
};

// Writes all the bytes to a descriptor, across short writes and interruptions; 0 or errno.
int writeAll(int fd, const void* data, std::size_t size);

// A whole output at once: open, write, commit. On any failure nothing is left behind.
FileFault writeWholeFile(const std::string& path, const void* data, std::size_t size,
                         ExistingOutput existing, Readers readers = Readers::usual);

} // namespace veilnote::os
