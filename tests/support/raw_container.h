// Builds and opens containers with plain OpenSSL calls, independently of the engine, so tests can
// make containers the engine never writes (version 4, damaged lengths, odd fillers) and check the
// layout of the ones it does write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veilnote::test {

using Bytes = std::vector<unsigned char>;
using Salt = std::array<unsigned char, 16>;

Bytes bytesOf(std::string_view text);
Bytes fromHex(std::string_view hex);
Bytes randomBytes(std::size_t size, std::uint32_t seed);
Bytes sha256(const Bytes& data);

// The body and its surroundings, before encryption.
struct InnerPlaintext {
    std::int64_t bodyLength = 0;
    Bytes body;   // count byte, filler, payload
    Bytes digest; // normally sha256(body)
    Bytes extra;  // bytes after the digest
    Bytes serialize() const;
};

// A well-formed inner plaintext for a payload with the given filler.
InnerPlaintext innerFor(const Bytes& payload, std::uint8_t fillerCount);

// Encrypts an inner plaintext as a container of the given version; `padded` selects PKCS #7.
Bytes seal(std::uint8_t version, const Bytes& inner, std::string_view password, bool padded,
           const Salt& salt = Salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

// Decrypts a padded container's ciphertext into its inner plaintext; nothing on failure.
std::optional<Bytes> openPadded(const Bytes& container, std::string_view password);

} // namespace veilnote::test
