/*
 * Words a fault in English: system errors in the system's own text, the other kinds in fixed
 * sentences, and none as an empty string.
 */
#include "veilnote/os/file_fault.h"

#include "veilnote/os/system_message.h"

namespace veilnote::os {

std::string FileFault::message() const {
    switch (kind) {
    case none:
        return {};
    case system:
        return systemMessage(code);
    case notRegular:
        return "not a regular file";
    case foreignLink:
        return "refusing to follow a symbolic link owned by another user";
    case danglingLink:
        return "refusing to create a file through a dangling symbolic link";
    case swapped:
        return "refusing to write: the output was replaced while it was opened";
    case exists:
        // EEXIST is named outright because output_file.cpp builds this kind with code 0.
        return systemMessage(EEXIST);
    }
    return {};
}

} // namespace veilnote::os
