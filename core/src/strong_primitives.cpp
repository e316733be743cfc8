/*
 * Turns a password and a 44-byte header into keys, then seals or opens chunks with them. The
 * output of deriveKey feeds expandKey, which gives one key per info: one for headerTag, one for
 * ChunkCipher. The slow step goes through a process-wide function pointer that setKeyDeriver
 * swaps. Failed library calls become ContainerError, while a chunk whose tag does not match makes
 * open return false.
 */
#include "strong_primitives.h"

#include "veilnote/core/key_deriver.h"

#include <argon2.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace veilnote::strong {
namespace {

// Installed once at a program's start, read by every derivation on any thread.
std::atomic<KeyDeriver> installedDeriver{&deriveKeyInProcess};

// Works by shifts, so the host's byte order does not matter: 65536 is stored as 00 00 01 00.
void putLittleEndian32(unsigned char* p, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::uint32_t littleEndian32(const unsigned char* p) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Widened before the shift: a byte of 0x80 or more moved up by 24 would otherwise run into
        // the sign bit of an int.
        value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    }
    return value;
}

} // namespace

StrongFormat SignedHeader::cost() const {
    // The fields come back as stored, with no range check; acceptable() is what bounds them.
    return {bytes[3], littleEndian32(&bytes[4]), littleEndian32(&bytes[8])};
}

// Changes signed bytes, so a tag computed earlier no longer matches.
void SignedHeader::setCost(const StrongFormat& cost) {
    bytes[3] = cost.lanes;
    putLittleEndian32(&bytes[4], cost.memoryKiB);
    putLittleEndian32(&bytes[8], cost.passes);
}

Salt SignedHeader::salt() const {
    Salt salt{};
    std::copy_n(&bytes[12], salt.size(), salt.begin());
    return salt;
}

Nonce SignedHeader::nonce() const {
    Nonce nonce{};
    std::copy_n(&bytes[28], nonce.size(), nonce.begin());
    return nonce;
}

void deriveKey(std::string_view password, const Salt& salt, const StrongFormat& cost, Key& out) {
    // The job only borrows these pointers, and the password goes with its length, needing no
    // terminating zero.
    const Argon2idJob job{reinterpret_cast<const unsigned char*>(password.data()),
                          password.size(),
                          salt.data(),
                          salt.size(),
                          cost.passes,
                          cost.memoryKiB,
                          cost.lanes,
                          out.data(),
                          out.size()};
    // The acquire pairs with the exchange in setKeyDeriver. Any result but keyDerived ends here,
    // so a cancelled derivation raises the same fault as a failed one.
    if (installedDeriver.load(std::memory_order_acquire)(&job) != keyDerived) {
        // Whatever a deriver left there is no key.
        OPENSSL_cleanse(out.data(), out.size());
        throw ContainerError(ContainerFault::keyDerivation);
    }
}

void expandKey(const Key& key, const Nonce& nonce, std::string_view info, Key& out) {
    struct KdfFree {
        void operator()(EVP_KDF* kdf) const noexcept { EVP_KDF_free(kdf); }
        void operator()(EVP_KDF_CTX* ctx) const noexcept { EVP_KDF_CTX_free(ctx); }
    };
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(
        EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    // A failed fetch leaves the context null too, so the one check below covers both. Declared
    // after kdf, the context is freed first.
    const std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    char digest[] = "SHA256";
    // OSSL_PARAM takes non-const pointers even for inputs, hence the casts and the writable digest
    // array; length 0 has OpenSSL measure the string itself.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                          const_cast<unsigned char*>(key.data()), key.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                          const_cast<unsigned char*>(nonce.data()), nonce.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                          info.size()),
        OSSL_PARAM_construct_end(),
    };
    if (!ctx || EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) {
        throw ContainerError(ContainerFault::keyDerivation);
    }
}

// Only computes the tag; comparing it with a stored one is left to the caller.
void headerTag(const Key& headerKey, const SignedHeader& header, CleansedArray<tagSize>& out) {
    std::size_t produced = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, headerKey.data(), headerKey.size(),
                  header.bytes.data(), header.bytes.size(), out.data(), out.size(),
                  &produced) == nullptr ||
        produced != out.size()) {
        throw ContainerError(ContainerFault::hashFinal);
    }
}

ChunkCipher::ChunkCipher(const Key& payloadKey, CipherDirection direction)
    : ctx_(EVP_CIPHER_CTX_new()), encrypt_(direction == CipherDirection::encrypt ? 1 : 0) {
    // Sets the key once, without a nonce; start() must supply one before each chunk.
    if (!ctx_ || EVP_CipherInit_ex(ctx_.get(), EVP_chacha20_poly1305(), nullptr, payloadKey.data(),
                                   nullptr, encrypt_) != 1) {
        throw ContainerError(ContainerFault::cipherSetup);
    }
}

// `out` needs size + 16 bytes. An index and last pair must not be sealed twice under one key: a
// repeated nonce repeats the keystream and breaks the tag's protection.
void ChunkCipher::seal(std::uint64_t index, bool last, const unsigned char* in, std::size_t size,
                       unsigned char* out) {
    start(index, last);
    int n = 0;
    int tail = 0;
    // An empty chunk skips the update and yields just a tag. The tag exists only after the final
    // call, and goes at out + size because the ciphertext is as long as the text.
    if ((size > 0 && EVP_CipherUpdate(ctx_.get(), out, &n, in, static_cast<int>(size)) != 1) ||
        EVP_CipherFinal_ex(ctx_.get(), out + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(chunkTagSize),
                            out + size) != 1) {
        throw ContainerError(ContainerFault::encrypting);
    }
}

bool ChunkCipher::open(std::uint64_t index, bool last, const unsigned char* in, std::size_t size,
                       unsigned char* out) {
    if (size < chunkTagSize) {
        return false;
    }
    // A stored chunk of 100 bytes is 84 of ciphertext, then 16 of tag.
    const std::size_t text = size - chunkTagSize;
    start(index, last);
    int n = 0;
    int tail = 0;
    // Plaintext reaches `out` before it is verified; the expected tag must be set before the final
    // call, which does the comparing.
    if ((text > 0 && EVP_CipherUpdate(ctx_.get(), out, &n, in, static_cast<int>(text)) != 1) ||
        EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(chunkTagSize),
                            const_cast<unsigned char*>(in + text)) != 1) {
        throw ContainerError(ContainerFault::decrypting);
    }
    return EVP_CipherFinal_ex(ctx_.get(), out + n, &tail) == 1;
}

// The chunk's nonce: its number as 11 bytes big-endian, then whether it is the last.
void ChunkCipher::start(std::uint64_t index, bool last) {
    // Index 258 as the last chunk puts 1, 2, 1 in bytes 9 to 11; the index fills bytes 3 to 10 and
    // the first three stay zero.
    std::array<unsigned char, chunkNonceSize> nonce{};
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[10 - i] = static_cast<unsigned char>(index >> (8 * i));
    }
    nonce[11] = last ? 1 : 0;
    // Null cipher and key keep those from the constructor; the new nonce restarts the state,
    // whatever became of the chunk before.
    if (EVP_CipherInit_ex(ctx_.get(), nullptr, nullptr, nullptr, nonce.data(), encrypt_) != 1) {
        throw ContainerError(ContainerFault::cipherSetup);
    }
}

} // namespace veilnote::strong

// Returns the deriver replaced, so a caller can put it back. Null selects the built-in one, so the
// pointer is never null and deriveKey calls it unchecked.
extern "C" KeyDeriver setKeyDeriver(KeyDeriver deriver) {
    return veilnote::strong::installedDeriver.exchange(
        deriver != nullptr ? deriver : &deriveKeyInProcess, std::memory_order_acq_rel);
}

extern "C" KeyDerivationResult deriveKeyInProcess(const Argon2idJob* job) {
    if (job == nullptr) {
        return keyNotDerived;
    }
    // Argon2 takes passes before memory, unlike StrongFormat. This runs to its end without looking
    // at a cancel token.
    return argon2id_hash_raw(job->passes, job->memoryKiB, job->lanes, job->password,
                             job->passwordLength, job->salt, job->saltLength, job->key,
                             job->keyLength) == ARGON2_OK
               ? keyDerived
               : keyNotDerived;
}
