// What every Veilnote program does first: it can hold passwords and text in the clear, so its
// memory must not end up in a core file, and other processes of the same user must not read
// it through /proc or a debugger.
#pragma once

namespace veilnote::os {

// Marks the process not dumpable (which also closes /proc/PID/mem and ptrace to processes of
// the same user) and sets the core file limit to zero. If either step fails, says so on
// standard error under the program's name and returns false; the program goes on, since the
// user may still want to work, but knows.
bool hardenProcess(const char* programName);

} // namespace veilnote::os
