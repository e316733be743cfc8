// The editor's key deriver (veilnote/core/key_deriver.h): each Argon2id derivation runs in
// veilnote-derive, a process of its own, started for it with nothing but two pipes and an empty
// environment. The thread asking waits on the answer and on its cancel token (cancel_token.h)
// together; once the token is cancelled the process is killed and reaped at once, and with it
// go the memory the derivation took and its copy of the password.
//
// The program is looked for beside the running executable (the build tree), then where it is
// installed (the libexec folder the editor was built for); never through PATH or the
// environment. One that is not there, or that others may have replaced (not owned by this user
// or root, or in a folder or file others may write), is not used; nor is one that cannot be
// started when a key is wanted. The key is then derived in this process, as the core's own
// deriver does, and the fault says why.
#pragma once

#include "veilnote/core/key_deriver.h"

#include <cstdint>
#include <string>

namespace veilnote::derive {

// Where derivations run, and why not in the helper program.
enum class HelperFault : std::uint8_t {
    none,       // in the helper program
    notFound,   // in this process: no helper program that may be trusted where it is looked for
    notStarted, // in this process: the helper program could not be started (no process or no
                // memory to be had, or it is gone)
};

// Looks for the program and installs the deriver that runs it; at a program's start, before
// any thread derives. Returns none, or notFound when no program was found (the core's own
// deriver stays).
HelperFault useHelperProgram();
// The same with the program at `path`, as for tests of the build tree.
HelperFault useHelperProgram(const std::string& path);
// The core's own deriver back.
void stopUsingHelperProgram();

// none while derivations run in the helper program; otherwise why the latest did not.
HelperFault helperFault();

// The deriver useHelperProgram installs: in the helper program, stopped by the calling thread's
// cancel token; in this process when the program cannot be started.
KeyDerivationResult deriveInHelper(const Argon2idJob* job);

} // namespace veilnote::derive
