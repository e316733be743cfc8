#include "veilnote/os/system_message.h"

#include <array>
#include <cstring>

namespace veilnote::os {

std::string systemMessage(int errorNumber) {
    std::array<char, 256> buffer{};
    // The GNU form: returns the message, in the buffer or in static storage.
    return ::strerror_r(errorNumber, buffer.data(), buffer.size());
}

} // namespace veilnote::os
