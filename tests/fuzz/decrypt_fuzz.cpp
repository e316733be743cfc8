// Any bytes as a container: the reader must answer with a status and never misbehave.
// The password is fixed, or taken from the input, so both the wrong-password path and
// (with seeds of real containers) the right one are reached.
#include "veilnote/core/secret_buffer.h"

#include <cstdlib>
#include <string>

namespace {

void check(const unsigned char* data, std::size_t size, const char* password) {
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    unsigned char* plain = decryptFromBuffer(data, size, password, &status, &length);
    if (status < statusOk || status > statusDamaged || (plain != nullptr) != (status == statusOk) ||
        (plain != nullptr && length + 59 > size)) {
        std::abort();
    }
    std::free(plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const unsigned char empty = 0;
    const unsigned char* container = size == 0 ? &empty : data;
    check(container, size, "fuzz");

    // A trailing byte n names a password of n % 16 bytes in front of it.
    if (size > 0) {
        const std::size_t n = std::min<std::size_t>(data[size - 1] % 16u, size - 1);
        const std::string password(reinterpret_cast<const char*>(data + size - 1 - n), n);
        check(container, size - 1 - n, password.c_str());
    }
    return 0;
}
