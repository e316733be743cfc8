// A version 6 container made by the engine at the cheapest cost a reader accepts, so that tests
// of what surfaces say about it derive its key at once; and the same with one byte flipped.
#pragma once

#include "veilnote/core/secret_stream.h"

#include <QByteArray>

#include <cstddef>
#include <sstream>
#include <string>

namespace veilnote::test {

// The stored size of one full chunk and where the first one starts.
inline constexpr qsizetype strongHeaderBytes = 76;
inline constexpr qsizetype strongStoredChunkBytes = 65536 + 16;

// `chunks` full chunks of text under `password`.
inline QByteArray quickStrongContainer(const char* password, std::size_t chunks) {
    const std::string text(chunks * 65536, 't');
    std::istringstream in(text);
    std::ostringstream out;
    encryptStreamStrong(in, text.size(), out, password, StrongFormat{1, 8, 1});
    return QByteArray::fromStdString(out.str());
}

inline QByteArray withByteFlipped(QByteArray bytes, qsizetype at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
}

} // namespace veilnote::test
