// Writing a container: header, salt, then one CBC stream over
// bodyLength | count byte | filler | payload | SHA-256(count byte, filler, payload).
#include "container_format.h"
#include "crypto_primitives.h"
#include "veilnote/core/secret_stream.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace veilnote {
namespace {

// Passes cipher output to the stream. A stream that refuses bytes would leave a container with a
// hole in it that still looks complete, so a refusal ends the call as an error.
class ContainerOutput {
public:
    explicit ContainerOutput(std::ostream& out) : out_(out) {}

    void write(const unsigned char* data, std::size_t size) {
        if (size == 0) {
            return;
        }
        out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out_) {
            throw std::runtime_error(containerErrors::writeFailed);
        }
    }

private:
    std::ostream& out_;
};

class BlockEncryptor {
public:
    BlockEncryptor(CipherContext ctx, ContainerOutput& out) : ctx_(std::move(ctx)), out_(out) {}

    void encrypt(const unsigned char* data, std::size_t size) {
        int produced = 0;
        if (EVP_EncryptUpdate(ctx_.get(), buffer_.data(), &produced, data,
                              static_cast<int>(size)) != 1) {
            throw std::runtime_error(containerErrors::encrypting);
        }
        out_.write(buffer_.data(), static_cast<std::size_t>(produced));
    }

    void finish() {
        int produced = 0;
        if (EVP_EncryptFinal_ex(ctx_.get(), buffer_.data(), &produced) != 1) {
            throw std::runtime_error(containerErrors::encryptingFinal);
        }
        out_.write(buffer_.data(), static_cast<std::size_t>(produced));
    }

private:
    CipherContext ctx_;
    ContainerOutput& out_;
    CleansedArray<format::cipherOutputSize> buffer_;
};

// bodyLength = payload length + count byte + filler; it is stored as a signed 64-bit value.
std::int64_t bodyLengthFor(std::uint64_t payloadLength, unsigned fillerCount) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t overhead = fillerCount + 1u;
    if (payloadLength > limit - overhead) {
        throw std::runtime_error(containerErrors::wrongLength);
    }
    return static_cast<std::int64_t>(payloadLength + overhead);
}

} // namespace

void encryptStream(std::istream& input, std::uint64_t length, std::ostream& output,
                   std::string_view password) {
    ContainerOutput out(output);

    const unsigned char header[2] = {format::versionWritten, 0x00};
    out.write(header, sizeof header);

    Salt salt{};
    drawRandom(salt.data(), salt.size());
    out.write(salt.data(), salt.size());

    KeyMaterial keys;
    deriveKeyMaterial(password, salt, keys);
    BlockEncryptor cipher(startCipher(CipherDirection::encrypt, keys, 1), out);
    Sha256 digest;

    CleansedArray<format::fillerDrawSize> draw;
    drawRandom(draw.data(), draw.size());
    draw[0] &= format::fillerCountMask;
    const std::size_t countAndFiller = draw[0] + 1u;
    std::int64_t remaining = bodyLengthFor(length, draw[0]);

    unsigned char lengthField[format::lengthFieldSize];
    for (std::size_t i = 0; i < sizeof lengthField; ++i) {
        lengthField[i] =
            static_cast<unsigned char>(static_cast<std::uint64_t>(remaining) >> (8 * i));
    }
    cipher.encrypt(lengthField, sizeof lengthField);

    digest.update(draw.data(), countAndFiller);
    cipher.encrypt(draw.data(), countAndFiller);
    remaining -= static_cast<std::int64_t>(countAndFiller);

    CleansedArray<format::pieceSize> piece;
    for (;;) {
        input.read(reinterpret_cast<char*>(piece.data()), piece.size());
        const auto n = static_cast<std::size_t>(input.gcount());
        if (n == 0) {
            break;
        }
        // An input longer than declared would end in the same error after reading all of it;
        // stopping here also ends the call on an endless input.
        if (static_cast<std::int64_t>(n) > remaining) {
            throw std::runtime_error(containerErrors::wrongLength);
        }
        digest.update(piece.data(), n);
        cipher.encrypt(piece.data(), n);
        remaining -= static_cast<std::int64_t>(n);
    }
    if (remaining != 0) {
        throw std::runtime_error(containerErrors::wrongLength);
    }

    Digest sum;
    digest.finish(sum);
    cipher.encrypt(sum.data(), sum.size());
    cipher.finish();
}

} // namespace veilnote
