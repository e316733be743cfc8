/*
 * Frees what OpenSSL keeps for the calling thread, and only that thread.
 */
#include "veilnote/core/thread_state.h"

#include <openssl/crypto.h>

namespace veilnote {

void releaseThreadState() noexcept {
    OPENSSL_thread_stop();
}

} // namespace veilnote
