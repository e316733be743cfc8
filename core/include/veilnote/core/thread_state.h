// What the cryptography library keeps for the calling thread (its error queue, its random
// generator), let go of at once: for pool threads, whose end can race the library's own cleanup
// at exit, and so leave that state behind. Code outside the core does not see the library.
#pragma once

namespace veilnote {

// Safe at any time on any thread; the library builds the state again when the thread next
// needs it.
void releaseThreadState() noexcept;

} // namespace veilnote
