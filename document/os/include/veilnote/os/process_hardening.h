// What every Veilnote program does first: it can hold passwords and text in the clear, so its
// memory must not end up in a core file, and other processes of the same user must not read
// it through /proc or a debugger.
#pragma once

namespace veilnote::os {

// Marks the process not dumpable (which also closes /proc/PID/mem and ptrace to processes of
// the same user) and sets the core file limit to zero. Returns false if either step failed.
bool hardenProcess();

} // namespace veilnote::os
