// Veilnote secret container: the streaming engine.
//
// encryptStream writes one container for a plaintext read from a stream; decryptStream reads one
// container and hands its payload on. Both work in fixed pieces, so memory stays the same whatever
// the size of the data. Every failure is raised as a ContainerError, which names its fault and
// carries the fault's fixed English message; the refusals that are not failures are returned as
// the buffer interface's DecryptStatus (never statusError). The buffer interface
// (secret_buffer.h) is the way in for application code.
#pragma once

#include "veilnote/core/secret_buffer.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veilnote {

// What went wrong in the engine. Each fault has one fixed English message, which is what() of
// the ContainerError that carries it.
enum class ContainerFault : std::uint8_t {
    randomFailed,    // "random generator failed"
    keyDerivation,   // "error setting up cipher parameters"
    cipherSetup,     // "error setting up cipher"
    hashInit,        // "error initializing hash"
    encrypting,      // "error encrypting"
    hashUpdate,      // "error updating hash"
    wrongLength,     // "stream length parameter has wrong value"
    hashFinal,       // "error calculating hash"
    encryptingFinal, // "error encrypting final block"
    unexpectedEnd,   // "unexpected end of input"
    decrypting,      // "error decrypting"
    decryptingFinal, // "error decrypting final block"
    invalidHeader,   // "invalid header data"
    // The output refused bytes; raised so that a truncated container never passes as complete.
    writeFailed, // "error writing output"
};

const char* containerFaultMessage(ContainerFault fault) noexcept;

// Every failure the engine raises.
class ContainerError : public std::runtime_error {
public:
    explicit ContainerError(ContainerFault fault)
        : std::runtime_error(containerFaultMessage(fault)), fault_(fault) {}

    ContainerFault fault() const noexcept { return fault_; }

private:
    ContainerFault fault_;
};

// Receives payload bytes as decryptStream produces them. Bytes delivered before a result other
// than statusOk (or before an error) must be discarded by the owner of the sink.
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

// The stronger container (version 6), opt-in: a memory-hard key (Argon2id at this cost) and
// authenticated chunks, read in one pass. Readers of version 5 refuse it as too new.
struct StrongFormat {
    std::uint8_t lanes = 4;
    std::uint32_t memoryKiB = 262144; // 256 MiB
    std::uint32_t passes = 3;

    friend bool operator==(const StrongFormat&, const StrongFormat&) = default;
};

// Whether readers derive a key at this cost at all (up to 16 lanes, 4 GiB and 16 passes); a
// header asking more is refused before anything is derived.
bool readableCost(const StrongFormat& cost);

// The versions this one reads: 4 and 5 (the original format) and 6 (the stronger one). A first
// byte outside the range is no container it can open: another kind of file, or a later version.
inline constexpr std::uint8_t oldestReadableVersion = 4;
inline constexpr std::uint8_t newestReadableVersion = 6;

// What the first bytes of a container say without a password: its version and, for the
// stronger format, the cost its key was made at (also a cost no reader accepts, as it is).
struct ContainerHeader {
    std::uint8_t version = 0;
    std::optional<StrongFormat> strong; // a whole version 6 header of this format and suite
    // A readable version whose container ends before its header (and, for the original format,
    // its first block) does: no password can open it.
    bool cutShort = false;
};
// Enough of a container's start to describe it.
inline constexpr std::size_t containerHeaderBytes = 76;
// Nothing when there is not even a version byte.
std::optional<ContainerHeader> describeContainer(const unsigned char* data, std::size_t size);

// Writes a version 6 container, as encryptStream writes version 5. A cost out of the readable
// range is refused as "error setting up cipher parameters" before anything is written.
void encryptStreamStrong(std::istream& input, std::uint64_t length, std::ostream& output,
                         std::string_view password, const StrongFormat& cost = {});

// Reads a container of either version from `input` and appends its payload to `output` (which
// is not cleared). A version 6 payload goes out chunk by chunk, each once it is verified.
DecryptStatus decryptStream(std::istream& input, std::string& output, std::string_view password);

// The same, handing the payload to a sink instead of a string.
DecryptStatus decryptStream(std::istream& input, PayloadSink& output, std::string_view password);

// A key of the buffer interface (secret_buffer.h), released when it goes.
struct HeldKeyRelease {
    void operator()(HeldKey* key) const noexcept { releaseHeldKey(key); }
};
using OwnedHeldKey = std::unique_ptr<HeldKey, HeldKeyRelease>;

// decryptStream into a sink, and when a version 6 container opens (statusOk) also the key it
// derived, so that reading the container again derives nothing; `key` is reset otherwise (a
// version 5 container, any other status).
DecryptStatus decryptStreamKeepingKey(std::istream& input, PayloadSink& output,
                                      std::string_view password, OwnedHeldKey& key);

// Reads a version 6 container with a key derived before, deriving nothing: a container whose
// salt or cost is not the key's, or one of the original format, is statusMismatch. Otherwise as
// decryptStream.
DecryptStatus decryptStreamWithKey(std::istream& input, PayloadSink& output, const HeldKey& key);

} // namespace veilnote
