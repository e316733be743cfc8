// Reading a container piece by piece: the first decrypted piece carries bodyLength, the count byte
// and the filler; the body is hashed as it passes; the 32 bytes after it are the stored digest.
#include "container_engine.h"
#include "container_format.h"
#include "crypto_primitives.h"
#include "held_key.h"
#include "side_hasher.h"
#include "strong_format.h"
#include "veilnote/core/engine_tuning.h"
#include "write_behind.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace veilnote {
namespace {

std::int64_t readLittleEndian64(const unsigned char* p) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < format::lengthFieldSize; ++i) {
        value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    return static_cast<std::int64_t>(value);
}

// Splits the decrypted stream into header, filler, payload and trailer, and keeps the running
// digest of the body.
class BodyReader {
public:
    // A sink that is slow to take bytes is written from a thread of its own once the body turns
    // out to be long.
    BodyReader(std::uint8_t version, PayloadSink& sink, bool sinkIsSlow)
        : version_(version), target_(sink), sinkIsSlow_(sinkIsSlow) {}

    // Takes one non-empty piece of decrypted output. Returns a result when the container is
    // already decided (more bytes after the body than a version 5 trailer holds, or a first piece
    // that does not reach past the filler), nothing while reading goes on.
    std::optional<DecryptStatus> take(const unsigned char* piece, std::size_t size) {
        std::size_t skip = 0;
        if (!headerDone_) {
            if (size < format::lengthFieldSize) {
                return statusMismatch;
            }
            const std::int64_t bodyLength = readLittleEndian64(piece);
            if (bodyLength < 0) {
                throw ContainerError(ContainerFault::invalidHeader);
            }
            remaining_ = bodyLength;
            skip = format::lengthFieldSize;
            // The count byte and the whole filler must lie inside this piece and inside the body.
            if (size == skip ||
                piece[skip] + 1 >
                    std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(size - skip))) {
                return statusMismatch;
            }
        }

        const std::size_t avail = size - skip;
        std::size_t tail = 0;
        if (remaining_ < static_cast<std::int64_t>(avail)) {
            tail = avail - static_cast<std::size_t>(remaining_);
            std::size_t kept = tail;
            if (trailerFill_ + tail > format::digestSize) {
                if (version_ != format::originalUnpadded) {
                    return statusMismatch;
                }
                kept = format::digestSize - trailerFill_;
            }
            const unsigned char* trailerStart = piece + skip + (avail - tail);
            std::copy_n(trailerStart, kept, trailer_.data() + trailerFill_);
            trailerFill_ += kept;
        }

        if (hasher_) {
            hasher_->hash(piece + skip, avail - tail, size);
        } else {
            digest_.update(piece + skip, avail - tail);
        }

        if (!headerDone_) {
            const std::size_t countAndFiller = piece[skip] + 1u;
            remaining_ -= static_cast<std::int64_t>(countAndFiller);
            skip += countAndFiller;
        }

        const std::size_t payload = size - skip - tail;
        if (payload > 0) {
            sink().write(piece + skip, payload);
        }
        remaining_ -= static_cast<std::int64_t>(payload);
        headerDone_ = true;
        return std::nullopt;
    }

    // A long body is hashed on a second thread from here on; the pieces must then be decrypted
    // into the storage that nextStorage() hands out. Not for a body longer than what is left of
    // the input (`inputLeft`, where known): that container fails anyway, and a small forged one
    // must not cost a thread and its memory.
    bool wantsParallelHashing(std::optional<std::uint64_t> inputLeft) const {
        const auto remaining = static_cast<std::uint64_t>(remaining_);
        return !hasher_ && headerDone_ && remaining >= tuning::parallelHashThreshold() &&
               (!inputLeft || remaining <= *inputLeft);
    }
    void startParallelHashing() {
        hasher_ = std::make_unique<SideHasher>(digest_);
        if (sinkIsSlow_) {
            writeBehind_ = std::make_unique<PayloadWriteBehind>(target_);
        }
    }
    bool hashesInParallel() const { return hasher_ != nullptr; }
    unsigned char* nextStorage() { return hasher_->nextStorage(); }

    // The verdict once the input has ended.
    DecryptStatus finish() {
        if (writeBehind_) {
            writeBehind_->finish(); // the sink's errors come before any verdict
        }
        if (remaining_ != 0) {
            return statusMismatch;
        }
        if (hasher_) {
            hasher_->finish();
        }
        Digest computed;
        digest_.finish(computed);
        if (trailerFill_ != format::digestSize) {
            return statusMismatch;
        }
        return CRYPTO_memcmp(computed.data(), trailer_.data(), format::digestSize) == 0
                   ? statusOk
                   : statusMismatch;
    }

private:
    // The target, or the thread writing to it.
    PayloadSink& sink() { return writeBehind_ ? *writeBehind_ : target_; }

    std::uint8_t version_;
    PayloadSink& target_;
    bool sinkIsSlow_;
    Sha256 digest_;
    bool headerDone_ = false;
    std::int64_t remaining_ = -1; // body bytes still expected; -1 until the first piece
    CleansedArray<format::digestSize> trailer_;
    std::size_t trailerFill_ = 0;
    std::unique_ptr<SideHasher> hasher_; // stopped before the digest it updates goes away
    std::unique_ptr<PayloadWriteBehind> writeBehind_;
};

class StringSink final : public PayloadSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void write(const unsigned char* data, std::size_t size) override {
        out_.append(reinterpret_cast<const char*>(data), size);
    }

private:
    std::string& out_;
};

} // namespace

DecryptStatus decryptContainer(ByteSource& input, PayloadSink& output,
                               const ContainerOpener& opener, bool sinkIsSlow) {
    // The reserved byte carries nothing; a missing one shows up as a short salt below.
    unsigned char header[format::headerSize] = {};
    if (readUpTo(input, header, sizeof header) == 0) {
        throw ContainerError(ContainerFault::unexpectedEnd);
    }
    const std::uint8_t version = header[0];
    if (version < oldestReadableVersion) {
        return statusTooOld;
    }
    if (version == strong::version) {
        return decryptStrongContainer(header[1], input, output, opener);
    }
    if (version > format::originalNewest) {
        return statusTooNew;
    }
    // An Argon2id key opens no container of the original format.
    if (opener.key != nullptr) {
        return statusMismatch;
    }

    Salt salt{};
    if (readUpTo(input, salt.data(), salt.size()) != salt.size()) {
        throw ContainerError(ContainerFault::unexpectedEnd);
    }

    KeyMaterial keys;
    deriveKeyMaterial(opener.password, salt, keys);
    const int padding = version == format::originalUnpadded ? 0 : 1;
    const CipherContext cipher = startCipher(CipherDirection::decrypt, keys, padding);
    BodyReader body(version, output, sinkIsSlow);

    // Room for ciphertext read from a stream; memory is decrypted in place. The first piece is
    // always read at the basic size: it carries the header and the filler. The larger pieces of
    // the second thread get larger room only when it starts, so a short container costs a
    // basic piece of memory.
    std::size_t pieceSize = format::pieceSize;
    auto ciphertext = std::make_unique_for_overwrite<unsigned char[]>(pieceSize);
    CleansedArray<format::cipherOutputSize> plaintext;
    for (;;) {
        if (body.wantsParallelHashing(input.bytesLeft())) {
            body.startParallelHashing();
            pieceSize = static_cast<std::size_t>(tuning::parallelPieceSize);
            ciphertext = std::make_unique_for_overwrite<unsigned char[]>(pieceSize);
        }
        unsigned char* out = body.hashesInParallel() ? body.nextStorage() : plaintext.data();
        const auto piece = input.next({ciphertext.get(), pieceSize});
        const auto n = static_cast<int>(piece.size());
        int produced = 0;
        if (n > 0) {
            if (EVP_DecryptUpdate(cipher.get(), out, &produced, piece.data(), n) != 1) {
                throw ContainerError(ContainerFault::decrypting);
            }
        } else if (EVP_DecryptFinal_ex(cipher.get(), out, &produced) != 1) {
            throw ContainerError(ContainerFault::decryptingFinal);
        }
        if (produced > 0) {
            if (auto decided = body.take(out, static_cast<std::size_t>(produced))) {
                return *decided;
            }
        }
        if (n == 0) {
            break;
        }
    }
    return body.finish();
}

DecryptStatus decryptStream(std::istream& input, PayloadSink& output, std::string_view password) {
    StreamSource source(input);
    return decryptContainer(source, output, {password}, true);
}

DecryptStatus decryptStream(std::istream& input, std::string& output, std::string_view password) {
    StreamSource source(input);
    StringSink sink(output);
    return decryptContainer(source, sink, {password}, false);
}

DecryptStatus decryptStreamKeepingKey(std::istream& input, PayloadSink& output,
                                      std::string_view password, OwnedHeldKey& key) {
    key.reset();
    StreamSource source(input);
    std::unique_ptr<HeldKey> held;
    const DecryptStatus status = decryptContainer(source, output, {password, &held}, true);
    key.reset(held.release());
    return status;
}

DecryptStatus decryptStreamWithKey(std::istream& input, PayloadSink& output, const HeldKey& key) {
    StreamSource source(input);
    return decryptContainer(source, output, {{}, nullptr, &key}, true);
}

} // namespace veilnote
