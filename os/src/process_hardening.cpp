#include "veilnote/os/process_hardening.h"
#include "veilnote/os/system_message.h"

// Every program we ship starts here; a fuzzing build derives keys cheaply and must never be one.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
#error "a fuzzing build derives keys cheaply: none of its programs may ship"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace veilnote::os {

bool hardenProcess(const char* programName) {
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        std::fprintf(stderr, "%s: cannot keep other processes out of this one's memory: %s\n",
                     programName, systemMessage(errno).c_str());
        return false;
    }
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        std::fprintf(stderr, "%s: cannot turn off core dumps: %s\n", programName,
                     systemMessage(errno).c_str());
        return false;
    }
    return true;
}

} // namespace veilnote::os
