#include "engine_calls.h"

#include "veilnote/core/secret_stream.h"

#include <sstream>
#include <stdexcept>

namespace veilnote::test {

std::ostream& operator<<(std::ostream& os, const DecryptOutcome& outcome) {
    if (outcome.result < 0) {
        return os << "error \"" << outcome.error << "\"";
    }
    return os << "result " << outcome.result << " with " << outcome.output.size() << " bytes";
}

DecryptOutcome runDecrypt(const Bytes& container, std::string_view password,
                          std::string initialOutput) {
    std::istringstream in(std::string(container.begin(), container.end()));
    DecryptOutcome outcome;
    outcome.output = std::move(initialOutput);
    try {
        outcome.result = decryptStream(in, outcome.output, password);
    } catch (const std::runtime_error& e) {
        outcome.error = e.what();
    }
    in.clear();
    const auto position = in.tellg();
    outcome.bytesRead = position < 0 ? container.size() : static_cast<std::size_t>(position);
    return outcome;
}

Bytes runEncrypt(const Bytes& payload, std::string_view password) {
    std::istringstream in(std::string(payload.begin(), payload.end()));
    std::ostringstream out;
    encryptStream(in, payload.size(), out, password);
    const std::string container = out.str();
    return Bytes(container.begin(), container.end());
}

} // namespace veilnote::test
