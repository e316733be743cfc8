// Writing a container: header, salt, then one CBC stream over
// bodyLength | count byte | filler | payload | SHA-256(count byte, filler, payload).
#include "container_format.h"
#include "crypto_primitives.h"
#include "hash_pipeline.h"
#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_stream.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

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
    BlockEncryptor(CipherContext ctx, ContainerOutput& out)
        : ctx_(std::move(ctx)), out_(out),
          buffer_(static_cast<std::size_t>(tuning::parallelPieceSize) + format::blockSize) {}
    BlockEncryptor(const BlockEncryptor&) = delete;
    BlockEncryptor& operator=(const BlockEncryptor&) = delete;
    ~BlockEncryptor() { OPENSSL_cleanse(buffer_.data(), buffer_.size()); }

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
    std::vector<unsigned char> buffer_;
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

    // Reads the next piece into `piece`; false at the end of the input. An input longer than
    // declared would end in the same error after reading all of it; stopping at once also ends
    // the call on an endless input.
    auto readPiece = [&](unsigned char* piece, std::size_t capacity, std::size_t& n) {
        input.read(reinterpret_cast<char*>(piece), static_cast<std::streamsize>(capacity));
        n = static_cast<std::size_t>(input.gcount());
        if (static_cast<std::int64_t>(n) > remaining) {
            throw std::runtime_error(containerErrors::wrongLength);
        }
        remaining -= static_cast<std::int64_t>(n);
        return n > 0;
    };
    std::size_t n = 0;
    if (length >= tuning::parallelHashThreshold()) {
        // SHA-256 on a second thread over the same pieces while AES runs here.
        HashPipeline hasher(digest, static_cast<std::size_t>(tuning::parallelPieceSize));
        for (;;) {
            HashPipeline::Slot& slot = hasher.acquire();
            if (!readPiece(slot.bytes.data(), slot.bytes.size(), n)) {
                break;
            }
            cipher.encrypt(slot.bytes.data(), n);
            hasher.submit(slot.bytes.data(), n);
        }
        hasher.finish();
    } else {
        CleansedArray<format::pieceSize> piece;
        while (readPiece(piece.data(), piece.size(), n)) {
            digest.update(piece.data(), n);
            cipher.encrypt(piece.data(), n);
        }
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
