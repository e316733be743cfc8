// Byte layout and parameters of the container, shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veilnote::format {

inline constexpr std::uint8_t versionWritten = 0x05;
inline constexpr std::uint8_t oldestReadable = 0x04;
inline constexpr std::uint8_t newestReadable = 0x05;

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
