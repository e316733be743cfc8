/*
 * Turns a password and salt into key material, starts AES-256-CBC contexts from it and hashes data
 * with SHA-256, all through OpenSSL. The caller derives the keys first, hands them to startCipher
 * and then drives the returned context itself. A step that fails throws ContainerError with its
 * own fault, and containerFaultMessage supplies the text for each fault.
 */
#include "crypto_primitives.h"

#include "veilnote/core/secret_stream.h"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace veilnote {

const char* containerFaultMessage(ContainerFault fault) noexcept {
    switch (fault) {
    case ContainerFault::randomFailed:
        return "random generator failed";
    case ContainerFault::keyDerivation:
        return "error setting up cipher parameters";
    case ContainerFault::cipherSetup:
        return "error setting up cipher";
    case ContainerFault::hashInit:
        return "error initializing hash";
    case ContainerFault::encrypting:
        return "error encrypting";
    case ContainerFault::hashUpdate:
        return "error updating hash";
    case ContainerFault::wrongLength:
        return "stream length parameter has wrong value";
    case ContainerFault::hashFinal:
        return "error calculating hash";
    case ContainerFault::encryptingFinal:
        return "error encrypting final block";
    case ContainerFault::unexpectedEnd:
        return "unexpected end of input";
    case ContainerFault::decrypting:
        return "error decrypting";
    case ContainerFault::decryptingFinal:
        return "error decrypting final block";
    case ContainerFault::invalidHeader:
        return "invalid header data";
    case ContainerFault::writeFailed:
        return "error writing output";
    }
    // Reached only by a value that matches no case, such as one cast from an integer.
    return "error in the container engine";
}

void drawRandom(unsigned char* out, std::size_t size) {
    // RAND_bytes counts in int, so the size is tested before the cast can change it.
    if (size > INT_MAX || RAND_bytes(out, static_cast<int>(size)) != 1) {
        throw ContainerError(ContainerFault::randomFailed);
    }
}

void deriveKeyMaterial(std::string_view password, const Salt& salt, KeyMaterial& out) {
    // The length must fit an int: a cast that came out as -1 would make OpenSSL measure the
    // password up to its first NUL. One derivation fills all 48 bytes, key and IV together.
    if (password.size() > INT_MAX ||
        PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                               static_cast<int>(salt.size()), format::pbkdf2Iterations,
                               static_cast<int>(out.size()), out.data()) != 1) {
        throw ContainerError(ContainerFault::keyDerivation);
    }
}

// With padding 0 the data must be whole 16-byte blocks, or the final call on the context fails;
// any other value turns padding on.
CipherContext startCipher(CipherDirection direction, const KeyMaterial& keys, int padding) {
    const EVP_CIPHER* aes = EVP_aes_256_cbc();
    // Registration keeps the cipher reachable by name; its result has no bearing on the call.
    (void)EVP_add_cipher(aes);

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        throw ContainerError(ContainerFault::cipherSetup);
    }
    const unsigned char* key = keys.data();
    // Bytes 0 to 31 are the key, bytes 32 to 47 the IV.
    const unsigned char* iv = keys.data() + format::keySize;
    const int ok = direction == CipherDirection::encrypt
                       ? EVP_EncryptInit_ex(ctx.get(), aes, nullptr, key, iv)
                       : EVP_DecryptInit_ex(ctx.get(), aes, nullptr, key, iv);
    if (ok != 1) {
        throw ContainerError(ContainerFault::cipherSetup);
    }
    (void)EVP_CIPHER_CTX_set_padding(ctx.get(), padding);
    return ctx;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
        throw ContainerError(ContainerFault::hashInit);
    }
}

void Sha256::update(const unsigned char* data, std::size_t size) {
    // An empty range leaves the digest as it is and may come with a null pointer.
    if (size > 0 && EVP_DigestUpdate(ctx_.get(), data, size) != 1) {
        throw ContainerError(ContainerFault::hashUpdate);
    }
}

// Ends the running hash without starting another, so update() must not follow.
void Sha256::finish(Digest& out) {
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &written) != 1 || written != out.size()) {
        throw ContainerError(ContainerFault::hashFinal);
    }
}

} // namespace veilnote
