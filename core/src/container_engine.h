// The engine behind encryptStream, decryptStream and the buffer interface, over any source and
// sink. Results, errors and messages are those of secret_stream.h.
#pragma once

#include "byte_io.h"

#include "veilnote/core/secret_stream.h"

#include <cstdint>
#include <string_view>

namespace veilnote {

void encryptContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                      std::string_view password);

// `sinkIsSlow`: the sink may keep the caller waiting (a file), so that writing to it from a
// thread of its own pays; memory is not.
DecryptStatus decryptContainer(ByteSource& input, PayloadSink& output, std::string_view password,
                               bool sinkIsSlow);

void encryptStrongContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                            std::string_view password, const StrongFormat& cost);

// Reads the rest of a version 6 container whose version byte has been read and whose second
// byte is `family`.
DecryptStatus decryptStrongContainer(std::uint8_t family, ByteSource& input, PayloadSink& output,
                                     std::string_view password);

} // namespace veilnote
