// A version 6 container whose header asks for a given key cost, followed by a chunk that opens
// under no password: what another user could plant to make a reader derive for minutes.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace veilnote::test {

inline QByteArray containerAsking(std::uint8_t lanes, std::uint32_t memoryKiB,
                                  std::uint32_t passes) {
    QByteArray bytes(76 + 80, '\x5a');
    bytes[0] = 6;
    bytes[1] = 'V';
    bytes[2] = 1;
    bytes[3] = static_cast<char>(lanes);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<char>(memoryKiB >> (8 * i));
        bytes[8 + i] = static_cast<char>(passes >> (8 * i));
    }
    return bytes;
}

// The most a reader derives at: 16 lanes, 4 GiB, 16 passes.
inline QByteArray mostCostlyContainer() {
    return containerAsking(16, std::uint32_t{4} << 20, 16);
}

} // namespace veilnote::test
