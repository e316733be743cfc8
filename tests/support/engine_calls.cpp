#include "engine_calls.h"

#include "veilnote/core/secret_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace veilnote::test {

std::ostream& operator<<(std::ostream& os, const DecryptOutcome& outcome) {
    if (outcome.result < 0) {
        return os << "error \"" << outcome.error << "\"";
    }
    return os << "result " << outcome.result << " with " << outcome.output.size() << " bytes";
}

namespace {

// A sink of the caller's own, which the engine treats as slow (like a file) where a string is not.
class StringSink final : public PayloadSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void write(const unsigned char* data, std::size_t size) override {
        out_.append(reinterpret_cast<const char*>(data), size);
    }

private:
    std::string& out_;
};

DecryptOutcome decryptInto(const Bytes& container, std::string_view password,
                           std::string initialOutput, bool throughSink) {
    std::istringstream in(std::string(container.begin(), container.end()));
    DecryptOutcome outcome;
    outcome.output = std::move(initialOutput);
    try {
        if (throughSink) {
            StringSink sink(outcome.output);
            outcome.result = decryptStream(in, sink, password);
        } else {
            outcome.result = decryptStream(in, outcome.output, password);
        }
    } catch (const std::runtime_error& e) {
        outcome.error = e.what();
    }
    in.clear();
    const auto position = in.tellg();
    outcome.bytesRead = position < 0 ? container.size() : static_cast<std::size_t>(position);
    return outcome;
}

} // namespace

DecryptOutcome runDecrypt(const Bytes& container, std::string_view password,
                          std::string initialOutput) {
    DecryptOutcome intoString = decryptInto(container, password, initialOutput, false);
    const DecryptOutcome throughSink =
        decryptInto(container, password, std::move(initialOutput), true);
    // The two ways deliver the payload differently (a sink gets a writing thread of its own
    // for a long body); what they conclude must not differ.
    EXPECT_EQ(throughSink.result, intoString.result);
    EXPECT_EQ(throughSink.error, intoString.error);
    if (intoString.result == statusOk) {
        EXPECT_EQ(throughSink.output, intoString.output);
    }
    return intoString;
}

Bytes runEncrypt(const Bytes& payload, std::string_view password) {
    std::istringstream in(std::string(payload.begin(), payload.end()));
    std::ostringstream out;
    encryptStream(in, payload.size(), out, password);
    const std::string container = out.str();
    return Bytes(container.begin(), container.end());
}

} // namespace veilnote::test
