#include "veilnote/os/process_hardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace veilnote::os {

bool hardenProcess() {
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const rlimit noCore{0, 0};
    const bool noCoreFile = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    return notDumpable && noCoreFile;
}

} // namespace veilnote::os
