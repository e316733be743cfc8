/*
 * Applies two process-wide settings in turn and stops at the first that fails, with a line on
 * stderr giving the program's name and the system's reason.
 */
#include "veilnote/os/process_hardening.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace veilnote::os {

bool hardenProcess(const char* programName) {
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        std::fprintf(stderr, "%s: cannot keep other processes out of this one's memory: %s\n",
                     programName, std::strerror(errno));
        return false;
    }
    // Soft and hard limit both: an unprivileged process cannot raise a lowered hard limit again.
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        std::fprintf(stderr, "%s: cannot turn off core dumps: %s\n", programName,
                     std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace veilnote::os
