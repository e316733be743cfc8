// Runs the engine on byte vectors and captures what it did: a result or an error message, the
// payload it appended and how much input it read.
#pragma once

#include "raw_container.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace veilnote::test {

struct DecryptOutcome {
    std::int32_t result = -1; // -1 when an error was raised
    std::string error;
    std::string output;
    std::size_t bytesRead = 0;
};
std::ostream& operator<<(std::ostream& os, const DecryptOutcome& outcome);

DecryptOutcome runDecrypt(const Bytes& container, std::string_view password,
                          std::string initialOutput = {});

// Encrypts through the stream interface; fails the test on an error.
Bytes runEncrypt(const Bytes& payload, std::string_view password);

} // namespace veilnote::test
