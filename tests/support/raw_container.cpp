/*
 * Builds and opens password-sealed containers directly on OpenSSL, one layer at a time. innerFor
 * makes a consistent inner plaintext, serialize turns it into bytes, and seal encrypts those and
 * puts version and salt in front. A test can alter the parts between these steps to get a
 * container that is wrong in just one respect. openPadded undoes only the encryption and leaves
 * the inner layout to its caller.
 */
#include "raw_container.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>

namespace veilnote::test {
namespace {

// Gives 48 bytes: the first 32 serve as the AES-256 key and the last 16 as the CBC initialization
// vector. Exactly 16 bytes are read from salt.
std::array<unsigned char, 48> derive(std::string_view password, const unsigned char* salt) {
    std::array<unsigned char, 48> km{};
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt, 16, 1000,
                               48, km.data()) != 1) {
        throw std::runtime_error("test: PBKDF2 failed");
    }
    return km;
}

// Serves both directions, as key and vector are derived alike. With padding, 5 bytes encrypt to
// 16, and 16 to 32. Without it, the input must be a multiple of 16 bytes, or the final step fails
// and this throws.
Bytes runCipher(bool encrypt, const Bytes& in, std::string_view password, const unsigned char* salt,
                bool padded) {
    const auto km = derive(password, salt);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, km.data(), km.data() + 32,
                          encrypt ? 1 : 0) != 1) {
        throw std::runtime_error("test: cipher init failed");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), padded ? 1 : 0);
    // Leaves room for the extra block that padding can add; the resize below cuts it to what was
    // really written.
    Bytes out(in.size() + 32);
    int n1 = 0;
    int n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) {
        throw std::runtime_error("test: cipher failed");
    }
    out.resize(static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
    return out;
}

} // namespace

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Takes digits in pairs and ignores an odd one at the end: "abc" gives the single byte 0xab.
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(
            static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// The standard fixes the generator's sequence, so a seed gives the same bytes on every platform.
// The low 8 bits of each draw are kept.
Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(size);
    for (auto& b : out) {
        b = static_cast<unsigned char>(gen());
    }
    return out;
}

Bytes sha256(const Bytes& data) {
    Bytes out(32);
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr);
    return out;
}

// The length is written as 8 bytes, lowest first, and comes from bodyLength rather than from the
// body's real size, so the two can be made to disagree.
Bytes InnerPlaintext::serialize() const {
    Bytes out;
    const auto length = static_cast<std::uint64_t>(bodyLength);
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), digest.begin(), digest.end());
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// The body is the filler count, the fillers and the payload; length and digest cover all three.
// For "text" with 2 fillers it is 02 a0 a1 and the four letters, so bodyLength is 7.
InnerPlaintext innerFor(const Bytes& payload, std::uint8_t fillerCount) {
    InnerPlaintext inner;
    inner.body.push_back(fillerCount);
    for (unsigned i = 0; i < fillerCount; ++i) {
        inner.body.push_back(static_cast<unsigned char>(0xA0 + i));
    }
    inner.body.insert(inner.body.end(), payload.begin(), payload.end());
    inner.bodyLength = static_cast<std::int64_t>(inner.body.size());
    inner.digest = sha256(inner.body);
    return inner;
}

// With a 16-byte salt, the version is at 0, a zero byte at 1, the salt at 2 and the ciphertext
// from 18 on, the offsets openPadded relies on.
Bytes seal(std::uint8_t version, const Bytes& inner, std::string_view password, bool padded,
           const Salt& salt) {
    const Bytes ciphertext = runCipher(true, inner, password, salt.data(), padded);
    Bytes out(2 + salt.size() + ciphertext.size());
    out[0] = version;
    out[1] = 0x00;
    std::copy(salt.begin(), salt.end(), out.begin() + 2);
    std::copy(ciphertext.begin(), ciphertext.end(),
              out.begin() + 2 + static_cast<std::ptrdiff_t>(salt.size()));
    return out;
}

// Returns the serialized inner plaintext, or nothing when the container is shorter than 18 bytes
// or decryption fails. The version is not looked at. A wrong password normally shows as bad
// padding, though by chance the padding can come out valid and garbage is returned.
std::optional<Bytes> openPadded(const Bytes& container, std::string_view password) {
    if (container.size() < 18) {
        return std::nullopt;
    }
    const Bytes ciphertext(container.begin() + 18, container.end());
    try {
        return runCipher(false, ciphertext, password, container.data() + 2, true);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace veilnote::test
