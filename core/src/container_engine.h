// The engine behind encryptStream, decryptStream and the buffer interface, over any source and
// sink. Results, errors and messages are those of secret_stream.h.
#pragma once

#include "byte_io.h"

#include "veilnote/core/secret_stream.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct HeldKey;

namespace veilnote {

void encryptContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                      std::string_view password);

// What opens a container: its password (`keep`, when given, receives a version 6 container's
// key once the whole container has opened), or a version 6 key derived before (`key`), which
// opens only a container of its own salt and cost and derives nothing.
struct ContainerOpener {
    std::string_view password;
    std::unique_ptr<HeldKey>* keep = nullptr;
    const HeldKey* key = nullptr;
};

// `sinkIsSlow`: the sink may keep the caller waiting (a file), so that writing to it from a
// thread of its own pays; memory is not.
DecryptStatus decryptContainer(ByteSource& input, PayloadSink& output,
                               const ContainerOpener& opener, bool sinkIsSlow);

void encryptStrongContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                            std::string_view password, const StrongFormat& cost);

// A version 6 container under a key already derived: its salt and cost, a new nonce.
void writeStrongContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                          const HeldKey& key);

// Reads the rest of a version 6 container whose version byte has been read and whose second
// byte is `family`.
DecryptStatus decryptStrongContainer(std::uint8_t family, ByteSource& input, PayloadSink& output,
                                     const ContainerOpener& opener);

} // namespace veilnote
