// The version 6 container (strong_format.h): writing it, and reading it one verified chunk at a
// time, so that no byte goes out before its chunk's tag has been checked.
#include "byte_io.h"
#include "chunk_workers.h"
#include "container_engine.h"
#include "container_format.h"
#include "held_key.h"
#include "strong_primitives.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>

namespace veilnote {

using strong::ChunkCipher;
using strong::Key;
using strong::SignedHeader;

namespace {

// The next `size` bytes of the input, fewer only at its end: where the source holds them when it
// gives them all at once (memory), else read into `room`.
std::span<const unsigned char> readBatch(ByteSource& input, unsigned char* room, std::size_t size) {
    if (size == 0) {
        return {room, 0};
    }
    const std::span<const unsigned char> piece = input.next({room, size});
    if (piece.empty()) {
        return {room, 0};
    }
    if (piece.size() == size || input.bytesLeft() == std::optional<std::uint64_t>(0)) {
        return piece;
    }
    if (piece.data() != room) {
        std::copy(piece.begin(), piece.end(), room);
    }
    return {room, piece.size() + readUpTo(input, room + piece.size(), size - piece.size())};
}

// Writing: the payload's length is known, so every batch knows whether it is the last.
class Sealing final : public strong::BatchSteps {
public:
    Sealing(ByteSource& input, std::uint64_t length, ByteSink& output)
        : input_(input), left_(length), output_(output) {}

    // Where the sink holds the output in memory, the chunks are sealed straight into it.
    void sealInto(unsigned char* all) { all_ = all; }

    bool read(strong::Batch& batch) override {
        const auto size = static_cast<std::size_t>(
            std::min<std::uint64_t>(left_, strong::batchChunks * strong::chunkSize));
        const auto bytes = readBatch(input_, batch.inRoom, size);
        if (bytes.size() != size) {
            throw ContainerError(ContainerFault::wrongLength);
        }
        left_ -= size;
        batch.in = bytes.data();
        batch.inSize = size;
        // An empty payload is one empty chunk.
        batch.chunks = std::max<std::size_t>(1, (size + strong::chunkSize - 1) / strong::chunkSize);
        batch.last = left_ == 0;
        batch.decided = true;
        batch.out = all_ != nullptr ? all_ + batch.first * strong::storedChunkSize : batch.outRoom;
        // An input longer than declared is as wrong as a shorter one.
        unsigned char beyond = 0;
        if (batch.last && readUpTo(input_, &beyond, 1) != 0) {
            throw ContainerError(ContainerFault::wrongLength);
        }
        return true;
    }

    void work(ChunkCipher& cipher, strong::Batch& batch, std::size_t chunk, bool last) override {
        const std::size_t from = chunk * strong::chunkSize;
        const std::size_t bytes = std::min(strong::chunkSize, batch.inSize - from);
        cipher.seal(batch.first + chunk, last, batch.in + from, bytes,
                    batch.out + chunk * strong::storedChunkSize);
    }

    bool write(strong::Batch& batch) override {
        if (all_ == nullptr) {
            output_.put(batch.out, batch.inSize + batch.chunks * strong::chunkTagSize);
        }
        return true;
    }

private:
    ByteSource& input_;
    std::uint64_t left_;
    ByteSink& output_;
    unsigned char* all_ = nullptr;
};

// Reading: a chunk is the last one when the input ends within it or right after it, so a batch
// read whole is the last only if the next read finds nothing.
class Opening final : public strong::BatchSteps {
public:
    Opening(ByteSource& input, PayloadSink& output) : input_(input), output_(output) {}

    bool read(strong::Batch& batch) override {
        const auto bytes = readBatch(input_, batch.inRoom, strong::batchBytes);
        // Only an empty payload ends in an empty chunk: input that ends after the header is one
        // empty chunk, and fails as one.
        if (bytes.empty() && batch.first > 0) {
            return false;
        }
        batch.in = bytes.data();
        batch.inSize = bytes.size();
        batch.chunks = std::max<std::size_t>(1, (bytes.size() + strong::storedChunkSize - 1) /
                                                    strong::storedChunkSize);
        batch.decided = bytes.size() < strong::batchBytes;
        batch.last = batch.decided;
        batch.out = batch.outRoom;
        return true;
    }

    void work(ChunkCipher& cipher, strong::Batch& batch, std::size_t chunk, bool last) override {
        const std::size_t from = chunk * strong::storedChunkSize;
        const std::size_t bytes = std::min(strong::storedChunkSize, batch.inSize - from);
        batch.opened[chunk] = !(last && batch.first + chunk > 0 && bytes == strong::chunkTagSize) &&
                              cipher.open(batch.first + chunk, last, batch.in + from, bytes,
                                          batch.out + chunk * strong::chunkSize);
    }

    // What goes out is exactly the verified chunks before the first that is not.
    bool write(strong::Batch& batch) override {
        const auto opened = batch.opened.begin();
        const auto good = static_cast<std::size_t>(
            std::find(opened, opened + static_cast<std::ptrdiff_t>(batch.chunks), false) - opened);
        const std::size_t payload = good == batch.chunks
                                        ? batch.inSize - batch.chunks * strong::chunkTagSize
                                        : good * strong::chunkSize;
        if (payload > 0) {
            output_.write(batch.out, payload);
        }
        if (good < batch.chunks) {
            status_ = statusDamaged; // the header verified: the password is right
            return false;
        }
        if (batch.last) {
            status_ = statusOk;
        }
        return true;
    }

    DecryptStatus status() const { return status_; }

private:
    ByteSource& input_;
    PayloadSink& output_;
    DecryptStatus status_ = statusDamaged;
};

std::uint64_t batchesFor(std::uint64_t bytes, std::size_t perBatch) {
    return bytes / perBatch + 1;
}

} // namespace

void writeStrongContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                          const HeldKey& key) {
    SignedHeader header;
    header.bytes[0] = strong::version;
    header.bytes[1] = strong::family;
    header.bytes[2] = strong::suite;
    header.setCost(key.cost);
    std::copy(key.salt.begin(), key.salt.end(), &header.bytes[12]);
    // A new nonce on every write gives new header and payload keys under the same K.
    drawRandom(&header.bytes[28], strong::nonceSize);

    Key headerKey;
    Key payloadKey;
    strong::expandKey(key.key(), header.nonce(), strong::headerInfo, headerKey);
    strong::expandKey(key.key(), header.nonce(), strong::payloadInfo, payloadKey);
    CleansedArray<strong::tagSize> tag;
    strong::headerTag(headerKey, header, tag);
    output.put(header.bytes.data(), header.bytes.size());
    output.put(tag.data(), tag.size());

    Sealing sealing(input, length, output);
    // The payload's chunks and their tags (an empty one has one empty chunk).
    const std::uint64_t chunks = std::max<std::uint64_t>(
        1, length / strong::chunkSize + (length % strong::chunkSize != 0 ? 1 : 0));
    const std::uint64_t stored = length + chunks * strong::chunkTagSize;
    unsigned char* all =
        stored <= SIZE_MAX ? output.roomForAll(static_cast<std::size_t>(stored)) : nullptr;
    sealing.sealInto(all);
    strong::ChunkWorkers workers(payloadKey, CipherDirection::encrypt, sealing,
                                 batchesFor(length, strong::batchChunks * strong::chunkSize));
    workers.run();
    if (all != nullptr) {
        output.commit(static_cast<std::size_t>(stored));
    }
}

void encryptStrongContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                            std::string_view password, const StrongFormat& cost) {
    writeStrongContainer(input, length, output, *strong::holdNewKey(password, cost));
}

DecryptStatus decryptStrongContainer(std::uint8_t family, ByteSource& input, PayloadSink& output,
                                     const ContainerOpener& opener) {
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

    // A key derived before serves the container it was derived for, as its salt and cost say.
    std::unique_ptr<HeldKey> held;
    if (opener.key != nullptr) {
        if (opener.key->salt != header.salt() || opener.key->cost != cost) {
            return statusMismatch;
        }
    } else {
        held = strong::holdKey(opener.password, header.salt(), cost);
    }
    const Key& key = opener.key != nullptr ? opener.key->key() : held->key();
    Key headerKey;
    strong::expandKey(key, header.nonce(), strong::headerInfo, headerKey);
    CleansedArray<strong::tagSize> tag;
    strong::headerTag(headerKey, header, tag);
    if (CRYPTO_memcmp(tag.data(), storedTag.data(), tag.size()) != 0) {
        return statusMismatch; // a wrong password, or a damaged header
    }
    Key payloadKey;
    strong::expandKey(key, header.nonce(), strong::payloadInfo, payloadKey);

    Opening opening(input, output);
    const std::optional<std::uint64_t> left = input.bytesLeft();
    strong::ChunkWorkers workers(payloadKey, CipherDirection::decrypt, opening,
                                 left ? batchesFor(*left, strong::batchBytes) : UINT64_MAX);
    workers.run();
    if (opening.status() == statusOk && opener.keep != nullptr) {
        *opener.keep = std::move(held);
    }
    return opening.status();
}

bool readableCost(const StrongFormat& cost) {
    return strong::acceptable(cost);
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
    if (data[0] == strong::version) {
        header.cutShort = size < strong::headerSize;
    } else if (data[0] >= oldestReadableVersion && data[0] <= format::originalNewest) {
        header.cutShort = size < format::headerSize + format::saltSize + format::blockSize;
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
