// The calls the version 6 container makes (strong_format.h), each raising the engine's message
// for its failure: Argon2id for the key, HKDF-SHA-256 for the header and payload keys, the
// header's HMAC-SHA-256 tag, and ChaCha20-Poly1305 over one chunk at a time.
#pragma once

#include "crypto_primitives.h"
#include "strong_format.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace veilnote::strong {

using Key = CleansedArray<keySize>;
using Nonce = std::array<unsigned char, nonceSize>;
using Salt = std::array<unsigned char, saltSize>;

// The header's first 44 bytes, which the tag covers.
struct SignedHeader {
    std::array<unsigned char, signedSize> bytes{};

    StrongFormat cost() const;
    Salt salt() const;
    Nonce nonce() const;
    // Writes the cost into bytes 3-11.
    void setCost(const StrongFormat& cost);
};

// K: Argon2id over the password's bytes. The reference library spreads the lanes over threads.
void deriveKey(std::string_view password, const Salt& salt, const StrongFormat& cost, Key& out);

// H or P: HKDF-SHA-256 from K, with the nonce as salt.
void expandKey(const Key& key, const Nonce& nonce, std::string_view info, Key& out);

void headerTag(const Key& headerKey, const SignedHeader& header, CleansedArray<tagSize>& out);

// ChaCha20-Poly1305 under P, one chunk at a time.
class ChunkCipher {
public:
    ChunkCipher(const Key& payloadKey, CipherDirection direction);

    // Seals `size` bytes (at most a chunk) into `out`: ciphertext, then the tag.
    void seal(std::uint64_t index, bool last, const unsigned char* in, std::size_t size,
              unsigned char* out);

    // Opens a stored chunk of `size` bytes (its tag included) into `out`; false when the tag
    // does not check out, and then `out` holds nothing to be used.
    bool open(std::uint64_t index, bool last, const unsigned char* in, std::size_t size,
              unsigned char* out);

private:
    void start(std::uint64_t index, bool last);

    CipherContext ctx_;
    int encrypt_;
};

} // namespace veilnote::strong
