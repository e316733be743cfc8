// The version 6 container (strong_format.h): writing it, and reading it one verified chunk at a
// time, so that no byte goes out before its chunk's tag has been checked.
#include "byte_io.h"
#include "container_engine.h"
#include "crypto_primitives.h"
#include "strong_format.h"

#include <argon2.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <istream>
#include <memory>
#include <ostream>

namespace veilnote {
namespace {

using StrongKey = CleansedArray<strong::keySize>;
using Nonce = std::array<unsigned char, strong::nonceSize>;
using StrongSalt = std::array<unsigned char, strong::saltSize>;

// Heap storage for a chunk of plaintext, wiped when it goes.
struct CleansingFree {
    std::size_t size;
    void operator()(unsigned char* p) const noexcept { OPENSSL_clear_free(p, size); }
};
using ChunkBuffer = std::unique_ptr<unsigned char[], CleansingFree>;

ChunkBuffer chunkBuffer(std::size_t size) {
    auto* p = static_cast<unsigned char*>(OPENSSL_malloc(size));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return ChunkBuffer(p, CleansingFree{size});
}

void putLittleEndian32(unsigned char* p, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::uint32_t littleEndian32(const unsigned char* p) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    }
    return value;
}

// The header's first 44 bytes, which the tag covers.
struct SignedHeader {
    std::array<unsigned char, strong::signedSize> bytes{};

    StrongFormat cost() const {
        return {bytes[3], littleEndian32(&bytes[4]), littleEndian32(&bytes[8])};
    }
    StrongSalt salt() const {
        StrongSalt salt{};
        std::copy_n(&bytes[12], salt.size(), salt.begin());
        return salt;
    }
    Nonce nonce() const {
        Nonce nonce{};
        std::copy_n(&bytes[28], nonce.size(), nonce.begin());
        return nonce;
    }
};

// K: Argon2id over the password's bytes. The reference library spreads the lanes over threads.
void deriveStrongKey(std::string_view password, const StrongSalt& salt, const StrongFormat& cost,
                     StrongKey& out) {
    if (argon2id_hash_raw(cost.passes, cost.memoryKiB, cost.lanes, password.data(), password.size(),
                          salt.data(), salt.size(), out.data(), out.size()) != ARGON2_OK) {
        throw ContainerError(ContainerFault::keyDerivation);
    }
}

// H or P: HKDF-SHA-256 from K, with the nonce as salt.
void expandKey(const StrongKey& key, const Nonce& nonce, std::string_view info, StrongKey& out) {
    struct KdfFree {
        void operator()(EVP_KDF* kdf) const noexcept { EVP_KDF_free(kdf); }
        void operator()(EVP_KDF_CTX* ctx) const noexcept { EVP_KDF_CTX_free(ctx); }
    };
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(
        EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    const std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    char digest[] = "SHA256";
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

void headerTag(const StrongKey& headerKey, const SignedHeader& header,
               CleansedArray<strong::tagSize>& out) {
    std::size_t produced = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, headerKey.data(), headerKey.size(),
                  header.bytes.data(), header.bytes.size(), out.data(), out.size(),
                  &produced) == nullptr ||
        produced != out.size()) {
        throw ContainerError(ContainerFault::hashFinal);
    }
}

// ChaCha20-Poly1305 under P, one chunk at a time.
class ChunkCipher {
public:
    ChunkCipher(const StrongKey& payloadKey, CipherDirection direction)
        : ctx_(EVP_CIPHER_CTX_new()), encrypt_(direction == CipherDirection::encrypt ? 1 : 0) {
        if (!ctx_ || EVP_CipherInit_ex(ctx_.get(), EVP_chacha20_poly1305(), nullptr,
                                       payloadKey.data(), nullptr, encrypt_) != 1) {
            throw ContainerError(ContainerFault::cipherSetup);
        }
    }

    // Seals `size` bytes (at most a chunk) into `out`: ciphertext, then the tag.
    void seal(std::uint64_t index, bool last, const unsigned char* in, std::size_t size,
              unsigned char* out) {
        start(index, last);
        int n = 0;
        int tail = 0;
        if ((size > 0 && EVP_CipherUpdate(ctx_.get(), out, &n, in, static_cast<int>(size)) != 1) ||
            EVP_CipherFinal_ex(ctx_.get(), out + n, &tail) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_AEAD_GET_TAG,
                                static_cast<int>(strong::chunkTagSize), out + size) != 1) {
            throw ContainerError(ContainerFault::encrypting);
        }
    }

    // Opens a stored chunk of `size` bytes (its tag included) into `out`; false when the tag
    // does not check out, and then `out` holds nothing to be used.
    bool open(std::uint64_t index, bool last, const unsigned char* in, std::size_t size,
              unsigned char* out) {
        if (size < strong::chunkTagSize) {
            return false;
        }
        const std::size_t text = size - strong::chunkTagSize;
        start(index, last);
        int n = 0;
        int tail = 0;
        if ((text > 0 && EVP_CipherUpdate(ctx_.get(), out, &n, in, static_cast<int>(text)) != 1) ||
            EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_AEAD_SET_TAG,
                                static_cast<int>(strong::chunkTagSize),
                                const_cast<unsigned char*>(in + text)) != 1) {
            throw ContainerError(ContainerFault::decrypting);
        }
        return EVP_CipherFinal_ex(ctx_.get(), out + n, &tail) == 1;
    }

private:
    void start(std::uint64_t index, bool last) {
        std::array<unsigned char, strong::chunkNonceSize> nonce{};
        for (std::size_t i = 0; i < 8; ++i) {
            nonce[10 - i] = static_cast<unsigned char>(index >> (8 * i));
        }
        nonce[11] = last ? 1 : 0;
        if (EVP_CipherInit_ex(ctx_.get(), nullptr, nullptr, nullptr, nonce.data(), encrypt_) != 1) {
            throw ContainerError(ContainerFault::cipherSetup);
        }
    }

    CipherContext ctx_;
    int encrypt_;
};

} // namespace

void encryptStrongContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                            std::string_view password, const StrongFormat& cost) {
    if (!strong::acceptable(cost)) {
        throw ContainerError(ContainerFault::keyDerivation);
    }
    SignedHeader header;
    header.bytes[0] = strong::version;
    header.bytes[1] = strong::family;
    header.bytes[2] = strong::suite;
    header.bytes[3] = cost.lanes;
    putLittleEndian32(&header.bytes[4], cost.memoryKiB);
    putLittleEndian32(&header.bytes[8], cost.passes);
    drawRandom(&header.bytes[12], strong::saltSize + strong::nonceSize);

    StrongKey key;
    deriveStrongKey(password, header.salt(), cost, key);
    StrongKey headerKey;
    StrongKey payloadKey;
    expandKey(key, header.nonce(), strong::headerInfo, headerKey);
    expandKey(key, header.nonce(), strong::payloadInfo, payloadKey);
    CleansedArray<strong::tagSize> tag;
    headerTag(headerKey, header, tag);
    output.put(header.bytes.data(), header.bytes.size());
    output.put(tag.data(), tag.size());

    ChunkCipher cipher(payloadKey, CipherDirection::encrypt);
    const ChunkBuffer plain = chunkBuffer(strong::chunkSize);
    std::uint64_t left = length;
    std::uint64_t index = 0;
    do {
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, strong::chunkSize));
        if (readUpTo(input, plain.get(), size) != size) {
            throw ContainerError(ContainerFault::wrongLength);
        }
        left -= size;
        cipher.seal(index++, left == 0, plain.get(), size,
                    output.room(size + strong::chunkTagSize));
        output.commit(size + strong::chunkTagSize);
    } while (left > 0);
    // An input longer than declared is as wrong as a shorter one.
    unsigned char beyond = 0;
    if (readUpTo(input, &beyond, 1) != 0) {
        throw ContainerError(ContainerFault::wrongLength);
    }
}

DecryptStatus decryptStrongContainer(std::uint8_t family, ByteSource& input, PayloadSink& output,
                                     std::string_view password, bool /*sinkIsSlow*/) {
    // A version 6 of another family is not this format: a later one of the original's.
    if (family != strong::family) {
        return statusTooNew;
    }
    SignedHeader header;
    header.bytes[0] = strong::version;
    header.bytes[1] = family;
    std::array<unsigned char, strong::tagSize> storedTag{};
    if (readUpTo(input, &header.bytes[2], strong::signedSize - 2) != strong::signedSize - 2 ||
        readUpTo(input, storedTag.data(), storedTag.size()) != storedTag.size()) {
        throw ContainerError(ContainerFault::unexpectedEnd);
    }
    if (header.bytes[2] != strong::suite) {
        return statusTooNew;
    }
    // Checked before the key derivation takes its memory: a hostile header costs nothing.
    const StrongFormat cost = header.cost();
    if (!strong::acceptable(cost)) {
        throw ContainerError(ContainerFault::invalidHeader);
    }

    StrongKey key;
    deriveStrongKey(password, header.salt(), cost, key);
    StrongKey headerKey;
    expandKey(key, header.nonce(), strong::headerInfo, headerKey);
    CleansedArray<strong::tagSize> tag;
    headerTag(headerKey, header, tag);
    if (CRYPTO_memcmp(tag.data(), storedTag.data(), tag.size()) != 0) {
        return statusMismatch; // a wrong password, or a damaged header
    }
    StrongKey payloadKey;
    expandKey(key, header.nonce(), strong::payloadInfo, payloadKey);

    // A chunk is the last one when the input ends within it or right after it; one byte read
    // ahead tells which, and starts the next chunk when there is one.
    ChunkCipher cipher(payloadKey, CipherDirection::decrypt);
    const auto stored = std::make_unique_for_overwrite<unsigned char[]>(strong::storedChunkSize);
    const ChunkBuffer plain = chunkBuffer(strong::chunkSize);
    std::size_t have = readUpTo(input, stored.get(), strong::storedChunkSize);
    for (std::uint64_t index = 0;; ++index) {
        unsigned char ahead = 0;
        const bool last = have < strong::storedChunkSize || readUpTo(input, &ahead, 1) == 0;
        // Only an empty payload ends in an empty chunk.
        if ((last && index > 0 && have == strong::chunkTagSize) ||
            !cipher.open(index, last, stored.get(), have, plain.get())) {
            return statusMismatch;
        }
        output.write(plain.get(), have - strong::chunkTagSize);
        if (last) {
            return statusOk;
        }
        stored[0] = ahead;
        have = 1 + readUpTo(input, stored.get() + 1, strong::storedChunkSize - 1);
    }
}

std::optional<ContainerHeader> describeContainer(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return std::nullopt;
    }
    ContainerHeader header;
    header.version = data[0];
    if (data[0] == strong::version && size >= strong::headerSize && data[1] == strong::family &&
        data[2] == strong::suite) {
        SignedHeader signedPart;
        std::copy_n(data, strong::signedSize, signedPart.bytes.begin());
        header.strong = signedPart.cost();
    }
    return header;
}

void encryptStreamStrong(std::istream& input, std::uint64_t length, std::ostream& output,
                         std::string_view password, const StrongFormat& cost) {
    StreamSource source(input);
    StreamSink sink(output);
    encryptStrongContainer(source, length, sink, password, cost);
}

} // namespace veilnote
