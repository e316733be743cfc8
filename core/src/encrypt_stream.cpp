// Writing a container: header, salt, then one CBC stream over
// bodyLength | count byte | filler | payload | SHA-256(count byte, filler, payload).
#include "container_engine.h"
#include "container_format.h"
#include "crypto_primitives.h"
#include "piece_ring.h"
#include "side_thread.h"
#include "veilnote/core/engine_tuning.h"
#include "write_behind.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace veilnote {
namespace {

// AES-256-CBC with padding, written straight into the sink. What each call gives out is known
// beforehand (the whole blocks of what has come in so far), so the sink is asked for exactly that.
class BlockEncryptor {
public:
    BlockEncryptor(CipherContext ctx, ByteSink& out) : ctx_(std::move(ctx)), out_(out) {}

    void encrypt(const unsigned char* data, std::size_t size) {
        const std::size_t produced = (pending_ + size) / format::blockSize * format::blockSize;
        int n = 0;
        if (EVP_EncryptUpdate(ctx_.get(), out_.room(produced), &n, data, static_cast<int>(size)) !=
                1 ||
            static_cast<std::size_t>(n) != produced) {
            throw ContainerError(ContainerFault::encrypting);
        }
        pending_ = (pending_ + size) % format::blockSize;
        out_.commit(produced);
    }

    // Padding always adds one whole block.
    void finish() {
        int n = 0;
        if (EVP_EncryptFinal_ex(ctx_.get(), out_.room(format::blockSize), &n) != 1 ||
            static_cast<std::size_t>(n) != format::blockSize) {
            throw ContainerError(ContainerFault::encryptingFinal);
        }
        out_.commit(format::blockSize);
    }

private:
    CipherContext ctx_;
    ByteSink& out_;
    std::size_t pending_ = 0; // bytes held back in the context until their block is complete
};

// bodyLength = payload length + count byte + filler; it is stored as a signed 64-bit value.
std::int64_t bodyLengthFor(std::uint64_t payloadLength, unsigned fillerCount) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t overhead = fillerCount + 1u;
    if (payloadLength > limit - overhead) {
        throw ContainerError(ContainerFault::wrongLength);
    }
    return static_cast<std::int64_t>(payloadLength + overhead);
}

// Takes the next piece of payload off the input. An input longer than declared would end in the
// same error after reading all of it; stopping at once also ends the call on an endless input.
class PayloadReader {
public:
    PayloadReader(ByteSource& input, std::int64_t remaining)
        : input_(input), remaining_(remaining) {}

    std::span<const unsigned char> next(std::span<unsigned char> room) {
        const std::span<const unsigned char> piece = input_.next(room);
        if (static_cast<std::int64_t>(piece.size()) > remaining_) {
            throw ContainerError(ContainerFault::wrongLength);
        }
        remaining_ -= static_cast<std::int64_t>(piece.size());
        return piece;
    }
    // The input ended short of its declared length.
    bool endedEarly() const { return remaining_ != 0; }

private:
    ByteSource& input_;
    std::int64_t remaining_;
};

void encryptPayload(PayloadReader& payload, Sha256& digest, BlockEncryptor& cipher) {
    CleansedArray<format::pieceSize> room;
    for (;;) {
        const auto piece = payload.next({room.data(), room.size()});
        if (piece.empty()) {
            return;
        }
        digest.update(piece.data(), piece.size());
        cipher.encrypt(piece.data(), piece.size());
    }
}

// The same for a long payload: a second thread reads and hashes it piece by piece and the calling
// thread, which AES keeps busy the longest, only encrypts. Whenever the second thread would wait
// for room in the ring, it gets more of the output ready instead.
void encryptPayloadBesideHashing(PayloadReader& payload, Sha256& digest, BlockEncryptor& cipher,
                                 ByteSink& output) {
    PieceRing ring(tuning::ringPieceCount, static_cast<std::size_t>(tuning::parallelPieceSize));
    SideThread reader(ring, [&] {
        const struct Finish {
            PieceRing& ring;
            ~Finish() { ring.finishFilling(); }
        } finish{ring};
        for (;;) {
            while (ring.fillingWouldWait() && output.prepareMore()) {
            }
            PieceRing::Piece* piece = ring.nextToFill();
            if (piece == nullptr) {
                return;
            }
            const auto bytes = payload.next({piece->storage, ring.storageSize()});
            if (bytes.data() == piece->storage) {
                ring.noteStorageUse(bytes.size());
            }
            if (bytes.empty()) {
                return;
            }
            digest.update(bytes.data(), bytes.size());
            piece->data = bytes.data();
            piece->size = bytes.size();
            ring.filled();
        }
    });
    while (const PieceRing::Piece* piece = ring.nextToDrain()) {
        cipher.encrypt(piece->data, piece->size);
        ring.drained();
    }
    reader.join();
}

} // namespace

void encryptContainer(ByteSource& input, std::uint64_t length, ByteSink& target,
                      std::string_view password) {
    const bool longBody = length >= tuning::parallelHashThreshold();
    std::optional<WriteBehindSink> writeBehind;
    if (longBody && target.slowToTake()) {
        writeBehind.emplace(
            [&target](const unsigned char* data, std::size_t size) { target.put(data, size); });
    }
    ByteSink& output = writeBehind ? *writeBehind : target;

    const unsigned char header[format::headerSize] = {format::originalWritten, 0x00};
    output.put(header, sizeof header);

    Salt salt{};
    drawRandom(salt.data(), salt.size());
    output.put(salt.data(), salt.size());

    KeyMaterial keys;
    deriveKeyMaterial(password, salt, keys);
    BlockEncryptor cipher(startCipher(CipherDirection::encrypt, keys, 1), output);
    Sha256 digest;

    CleansedArray<format::fillerDrawSize> draw;
    drawRandom(draw.data(), draw.size());
    draw[0] &= format::fillerCountMask;
    const std::size_t countAndFiller = draw[0] + 1u;
    const std::int64_t bodyLength = bodyLengthFor(length, draw[0]);

    unsigned char lengthField[format::lengthFieldSize];
    for (std::size_t i = 0; i < sizeof lengthField; ++i) {
        lengthField[i] =
            static_cast<unsigned char>(static_cast<std::uint64_t>(bodyLength) >> (8 * i));
    }
    cipher.encrypt(lengthField, sizeof lengthField);

    digest.update(draw.data(), countAndFiller);
    cipher.encrypt(draw.data(), countAndFiller);

    PayloadReader payload(input, bodyLength - static_cast<std::int64_t>(countAndFiller));
    if (longBody) {
        encryptPayloadBesideHashing(payload, digest, cipher, output);
    } else {
        encryptPayload(payload, digest, cipher);
    }
    if (payload.endedEarly()) {
        throw ContainerError(ContainerFault::wrongLength);
    }

    Digest sum;
    digest.finish(sum);
    cipher.encrypt(sum.data(), sum.size());
    cipher.finish();
    if (writeBehind) {
        writeBehind->finish();
    }
}

void encryptStream(std::istream& input, std::uint64_t length, std::ostream& output,
                   std::string_view password) {
    StreamSource source(input);
    StreamSink sink(output);
    encryptContainer(source, length, sink, password);
}

} // namespace veilnote
