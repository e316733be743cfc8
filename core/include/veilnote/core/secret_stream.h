// Veilnote secret container: the streaming engine.
//
// encryptStream writes one container for a plaintext read from a stream; decryptStream reads one
// container and hands its payload on. Both work in fixed pieces, so memory stays the same whatever
// the size of the data. Every failure is raised as std::runtime_error carrying one fixed English
// message (see containerErrors below); outcomes that are not failures are returned as a
// DecryptResult. The buffer interface (secret_buffer.h) is the way in for application code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace veilnote {

// The outcome of decryptStream when no error was raised.
enum DecryptResult : std::int32_t {
    decryptAccepted = 0, // the whole payload has been delivered
    decryptMismatch = 1, // lengths or digest do not check out
    decryptTooOld = 2,   // version below 4
    decryptTooNew = 3,   // version above 5
};

// The exact messages of the errors the engine raises.
namespace containerErrors {
inline constexpr const char* randomFailed = "random generator failed";
inline constexpr const char* keyDerivation = "error setting up cipher parameters";
inline constexpr const char* cipherSetup = "error setting up cipher";
inline constexpr const char* hashInit = "error initializing hash";
inline constexpr const char* encrypting = "error encrypting";
inline constexpr const char* hashUpdate = "error updating hash";
inline constexpr const char* wrongLength = "stream length parameter has wrong value";
inline constexpr const char* hashFinal = "error calculating hash";
inline constexpr const char* encryptingFinal = "error encrypting final block";
inline constexpr const char* unexpectedEnd = "unexpected end of input";
inline constexpr const char* decrypting = "error decrypting";
inline constexpr const char* decryptingFinal = "error decrypting final block";
inline constexpr const char* invalidHeader = "invalid header data";
// The output stream refused bytes; raised so that a truncated container never passes as complete.
inline constexpr const char* writeFailed = "error writing output";
} // namespace containerErrors

// Receives payload bytes as decryptStream produces them. Bytes delivered before a result other
// than decryptAccepted (or before an error) must be discarded by the owner of the sink.
class PayloadSink {
public:
    virtual void write(const unsigned char* data, std::size_t size) = 0;

protected:
    ~PayloadSink() = default;
};

// Writes a container for exactly `length` bytes read from `input` to `output`. The input must
// yield exactly that many bytes. On an error the output holds an incomplete container.
void encryptStream(std::istream& input, std::uint64_t length, std::ostream& output,
                   std::string_view password);

// Reads a container from `input` and appends its payload to `output` (which is not cleared).
std::int32_t decryptStream(std::istream& input, std::string& output, std::string_view password);

// The same, handing the payload to a sink instead of a string.
std::int32_t decryptStream(std::istream& input, PayloadSink& output, std::string_view password);

} // namespace veilnote
