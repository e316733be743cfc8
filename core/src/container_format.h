// Byte layout and parameters of the container, shared by the reader and the writer.
#pragma once

#include "veilnote/core/secret_stream.h"

#include <cstddef>
#include <cstdint>

namespace veilnote::format {

// The original format: written as version 5; version 4 (without padding) is still read. The
// stronger format is version 6 (strong_format.h); the whole readable range is in secret_stream.h.
inline constexpr std::uint8_t originalWritten = 0x05;
inline constexpr std::uint8_t originalUnpadded = 0x04;
inline constexpr std::uint8_t originalNewest = 0x05;
static_assert(originalUnpadded == oldestReadableVersion);

// The header: the version byte, then a reserved byte written as zero.
inline constexpr std::size_t headerSize = 2;
inline constexpr std::size_t saltSize = 16;
inline constexpr std::size_t keySize = 32;
inline constexpr std::size_t ivSize = 16;
inline constexpr std::size_t keyMaterialSize = keySize + ivSize;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds only (the build refuses to install or package them): one round, so that an
// input costs microseconds rather than a millisecond, and fuzzing reaches what comes after.
inline constexpr int pbkdf2Iterations = 1;
#else
inline constexpr int pbkdf2Iterations = 1000;
#endif

inline constexpr std::size_t lengthFieldSize = 8; // bodyLength, signed little-endian
inline constexpr std::size_t fillerDrawSize = 32; // one draw: masked count byte, then the filler
inline constexpr std::uint8_t fillerCountMask = 0x1F;
inline constexpr std::size_t mostFiller = fillerCountMask;
inline constexpr std::size_t digestSize = 32;

inline constexpr std::size_t blockSize = 16;
// The engine reads and encrypts in pieces of this size; cipher output needs one block more.
inline constexpr std::size_t pieceSize = 4096;
inline constexpr std::size_t cipherOutputSize = pieceSize + blockSize;

} // namespace veilnote::format
