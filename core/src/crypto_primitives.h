// The OpenSSL calls the engine makes, each raising the engine's message for its failure.
#pragma once

#include "container_format.h"
#include "secure_memory.h"

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace veilnote {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

using Salt = std::array<unsigned char, format::saltSize>;
using KeyMaterial = CleansedArray<format::keyMaterialSize>; // key, then IV
using Digest = CleansedArray<format::digestSize>;

void drawRandom(unsigned char* out, std::size_t size);

// PBKDF2-HMAC-SHA1 over the password and salt; the result is wiped when it goes out of scope.
void deriveKeyMaterial(std::string_view password, const Salt& salt, KeyMaterial& out);

enum class CipherDirection { encrypt, decrypt };

// Registers AES-256-CBC and starts a context for it with the derived key and IV.
CipherContext startCipher(CipherDirection direction, const KeyMaterial& keys, int padding);

// Running SHA-256 over the body.
class Sha256 {
public:
    Sha256();
    void update(const unsigned char* data, std::size_t size);
    void finish(Digest& out);

private:
    struct Free {
        void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

} // namespace veilnote
