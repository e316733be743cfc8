// What the editor and veilnote-derive say to each other over two pipes: one request on the
// program's standard input, the key on its standard output, and the exit status for the rest.
//
// The request, numbers as 32 bits little-endian:
//   0  "VNd1" (a program of another build of this exchange refuses it)
//   4  memory (KiB)   8  passes   12  lanes   16  key length   20  salt length   24  password
//   length 28 the salt, then the password's bytes, then the end of the input
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace veilnote::derive {

inline constexpr std::array<unsigned char, 4> requestMark{'V', 'N', 'd', '1'};
inline constexpr std::size_t requestHeaderSize = 28;

// The costs every reader accepts (the core's strong_format.h), so that a request beyond them
// costs nothing; and sizes far beyond what the core asks for.
inline constexpr std::uint32_t mostLanes = 16;
inline constexpr std::uint32_t mostPasses = 16;
inline constexpr std::uint32_t mostMemoryKiB = std::uint32_t{4} << 20; // 4 GiB
inline constexpr std::uint32_t leastSaltBytes = 8;
inline constexpr std::uint32_t mostSaltBytes = 64;
inline constexpr std::uint32_t leastKeyBytes = 4;
inline constexpr std::uint32_t mostKeyBytes = 64;
inline constexpr std::uint32_t mostPasswordBytes = std::uint32_t{64} << 20;

// How the program ends.
enum HelperExit : int {
    keyWritten = 0,
    requestRefused = 2, // malformed, cut short, longer than it says, or beyond the limits above
    keyNotMade = 3,     // libargon2 failed: the memory asked for is not to be had
    keyNotWritten = 4,  // the key could not be written out whole
};

struct RequestHeader {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 0;
    std::uint32_t keyLength = 0;
    std::uint32_t saltLength = 0;
    std::uint32_t passwordLength = 0;
};

inline bool withinLimits(const RequestHeader& h) {
    return h.lanes >= 1 && h.lanes <= mostLanes && h.passes >= 1 && h.passes <= mostPasses &&
           h.memoryKiB >= 8 * h.lanes && h.memoryKiB <= mostMemoryKiB &&
           h.saltLength >= leastSaltBytes && h.saltLength <= mostSaltBytes &&
           h.keyLength >= leastKeyBytes && h.keyLength <= mostKeyBytes &&
           h.passwordLength <= mostPasswordBytes;
}

inline std::array<unsigned char, requestHeaderSize> encodeHeader(const RequestHeader& h) {
    std::array<unsigned char, requestHeaderSize> bytes{};
    std::copy(requestMark.begin(), requestMark.end(), bytes.begin());
    const std::uint32_t fields[] = {h.memoryKiB, h.passes,     h.lanes,
                                    h.keyLength, h.saltLength, h.passwordLength};
    std::size_t at = requestMark.size();
    for (const std::uint32_t field : fields) {
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[at++] = static_cast<unsigned char>(field >> (8 * i));
        }
    }
    return bytes;
}

// Nothing for a header of another exchange or beyond the limits.
inline std::optional<RequestHeader>
decodeHeader(const std::array<unsigned char, requestHeaderSize>& bytes) {
    if (!std::equal(requestMark.begin(), requestMark.end(), bytes.begin())) {
        return std::nullopt;
    }
    std::uint32_t fields[6] = {};
    std::size_t at = requestMark.size();
    for (std::uint32_t& field : fields) {
        for (std::size_t i = 0; i < 4; ++i) {
            field |= static_cast<std::uint32_t>(bytes[at++]) << (8 * i);
        }
    }
    const RequestHeader header{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    if (!withinLimits(header)) {
        return std::nullopt;
    }
    return header;
}

} // namespace veilnote::derive
