// Containers as Qt byte arrays, for the tests of documents and windows.
#pragma once

#include "raw_container.h"
#include "veilnote/core/secret_buffer.h"

#include <QByteArray>

#include <cstdlib>

namespace veilnote::test {

inline QByteArray toQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A container of the payload under the password, as the application writes it.
inline QByteArray containerOf(const QByteArray& payload, const char* password) {
    std::size_t length = 0;
    unsigned char* block =
        encryptToBuffer(reinterpret_cast<const unsigned char*>(payload.constData()),
                        static_cast<std::size_t>(payload.size()), password, &length);
    QByteArray container(reinterpret_cast<const char*>(block), static_cast<qsizetype>(length));
    std::free(block);
    return container;
}

// A container whose last block has invalid padding, under the password "pw": the engine fails
// on it (status 4) instead of refusing it.
inline QByteArray badPaddingContainer() {
    // An inner plaintext sealed without padding, ending in a zero byte.
    InnerPlaintext inner = innerFor(bytesOf("text"), 0);
    inner.extra.assign(16 - (inner.serialize().size() % 16), 0);
    return toQByteArray(seal(5, inner.serialize(), "pw", false));
}

// A well-formed container whose stored digest does not match its body: status 1.
inline QByteArray badDigestContainer(const char* password) {
    auto inner = innerFor(bytesOf("text"), 1);
    inner.digest[0] ^= 1;
    return toQByteArray(seal(5, inner.serialize(), password, true));
}

} // namespace veilnote::test
