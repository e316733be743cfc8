// Byte layout and limits of the memory-hard container (version 6, family "V", suite 1):
//
//   0  version 6      1  family 'V'     2  suite 1       3  Argon2 lanes
//   4  memory (KiB, u32 LE)             8  passes (u32 LE)
//   12 salt (16)      28 nonce (16)     44 HMAC-SHA-256 under H over bytes 0-43 (32)
//   76 chunks: ChaCha20-Poly1305 under P, 64 KiB of payload each, then its 16-byte tag
//
// K = Argon2id(password, salt, passes, memory, lanes); H and P = HKDF-SHA-256(K, salt = nonce)
// with the infos below. A chunk's nonce is its number as 11 bytes big-endian, then 1 for the last
// chunk and 0 otherwise, so chunks can be neither reordered, dropped nor cut off unnoticed.
#pragma once

#include "veilnote/core/secret_stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace veilnote::strong {

inline constexpr std::uint8_t version = 6;
static_assert(version == newestReadableVersion);
inline constexpr std::uint8_t family = 0x56;
inline constexpr std::uint8_t suite = 1;

inline constexpr std::size_t saltSize = 16;
inline constexpr std::size_t nonceSize = 16;
inline constexpr std::size_t tagSize = 32;
inline constexpr std::size_t signedSize = 44; // the header bytes the tag covers
inline constexpr std::size_t headerSize = signedSize + tagSize;
inline constexpr std::size_t keySize = 32;

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds only: chunks of a few hundred bytes, so that every execution can take many of
// them, and whole batches, in microseconds.
inline constexpr std::size_t chunkSize = 256;
#else
inline constexpr std::size_t chunkSize = 65536;
#endif
inline constexpr std::size_t chunkTagSize = 16;
inline constexpr std::size_t storedChunkSize = chunkSize + chunkTagSize;
inline constexpr std::size_t chunkNonceSize = 12;

inline constexpr std::string_view headerInfo = "veilnote v6 header";
inline constexpr std::string_view payloadInfo = "veilnote v6 payload";

inline constexpr std::uint8_t mostLanes = 16;
inline constexpr std::uint32_t mostPasses = 16;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds only: a key derivation costs microseconds, so fuzzing reaches the chunks.
inline constexpr std::uint32_t mostMemoryKiB = 64;
#else
inline constexpr std::uint32_t mostMemoryKiB = 4194304; // 4 GiB
#endif

// Whether a reader may derive a key with these costs: checked before any memory is taken.
inline bool acceptable(const StrongFormat& cost) {
    return cost.lanes >= 1 && cost.lanes <= mostLanes && cost.passes >= 1 &&
           cost.passes <= mostPasses && cost.memoryKiB >= 8u * cost.lanes &&
           cost.memoryKiB <= mostMemoryKiB;
}

} // namespace veilnote::strong
