// Any payload under any password comes back unchanged. Input: one byte n, then a password of
// n % 32 bytes, then the payload.
#include "veilnote/core/secret_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The clamp keeps the password inside the input: a first byte of 40 with size 5 gives min(8,
    // 4) = 4, leaving an empty payload.
    const std::size_t n = std::min<std::size_t>(data[0] % 32u, size - 1);
    const std::string password(reinterpret_cast<const char*>(data + 1), n);
    const unsigned char* payload = data + 1 + n;
    const std::size_t payloadSize = size - 1 - n;

    std::size_t containerLength = 0;
    // No password length is passed, so a NUL byte cuts the password short, equally here and in the
    // decryption below.
    unsigned char* container =
        encryptToBuffer(payload, payloadSize, password.c_str(), &containerLength);
    if (container == nullptr) {
        std::abort();
    }
    std::int32_t status = statusMismatch;
    std::size_t plainLength = 0;
    unsigned char* plain =
        decryptFromBuffer(container, containerLength, password.c_str(), &status, &plainLength);
    // Even an empty payload must give a non-null result; only its comparison is skipped.
    if (status != statusOk || plain == nullptr || plainLength != payloadSize ||
        (payloadSize > 0 && std::memcmp(plain, payload, payloadSize) != 0)) {
        std::abort();
    }
    // Both buffers belong to the caller.
    std::free(plain);
    std::free(container);
    return 0;
}
