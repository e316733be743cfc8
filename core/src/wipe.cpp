/*
 * Zeroes memory with a call the optimizer cannot drop, unlike a plain memset.
 */
#include "veilnote/core/wipe.h"

#include <openssl/crypto.h>

namespace veilnote {

void wipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        OPENSSL_cleanse(data, size);
    }
}

} // namespace veilnote
