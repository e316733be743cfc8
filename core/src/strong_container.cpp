// The version 6 container (strong_format.h): writing it, and reading it one verified chunk at a
// time, so that no byte goes out before its chunk's tag has been checked.
#include "byte_io.h"
#include "container_engine.h"
#include "container_format.h"
#include "held_key.h"
#include "helper_threads.h"
#include "strong_primitives.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <istream>
#include <memory>
#include <ostream>

namespace veilnote {

using strong::ChunkCipher;
using strong::Key;
using strong::SignedHeader;

namespace {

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

// Chunks are read and written a batch at a time: few calls into the streams, and enough chunks
// to share between two threads. (Fuzzing builds take a few, so that inputs cross batches.)
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::size_t batchChunks = 4;
#else
constexpr std::size_t batchChunks = 64;
#endif

// Two ciphers under the payload key, so that a batch's chunks are sealed or opened by the calling
// thread and a helper thread at once: chunks are independent of each other.
class ChunkWorkers {
public:
    ChunkWorkers(const Key& payloadKey, CipherDirection direction)
        : mine_(payloadKey, direction), helpers_(payloadKey, direction) {}

    // Calls work(cipher, chunk) for every chunk in [0, count): the first half on a helper
    // thread when there are two or more, the rest here. Exceptions come back to the caller.
    template <class Work> void each(std::size_t count, const Work& work) {
        if (count < 2) {
            for (std::size_t i = 0; i < count; ++i) {
                work(mine_, i);
            }
            return;
        }
        const std::size_t half = count / 2;
        helpers::JobEnd other = helpers::run([this, half, &work] {
            for (std::size_t i = 0; i < half; ++i) {
                work(helpers_, i);
            }
        });
        try {
            for (std::size_t i = half; i < count; ++i) {
                work(mine_, i);
            }
        } catch (...) {
            other.wait(); // the helper uses `work` and the buffers until it ends
            throw;
        }
        other.get();
    }

private:
    ChunkCipher mine_;
    ChunkCipher helpers_;
};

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

    ChunkWorkers workers(payloadKey, CipherDirection::encrypt);
    // No more than the payload needs: a short one takes no batch's worth of memory to wipe.
    const ChunkBuffer plain = chunkBuffer(static_cast<std::size_t>(
        std::clamp<std::uint64_t>(length, 1, batchChunks * strong::chunkSize)));
    std::uint64_t left = length;
    std::uint64_t first = 0; // the batch's first chunk
    do {
        const auto size = static_cast<std::size_t>(
            std::min<std::uint64_t>(left, batchChunks * strong::chunkSize));
        if (readUpTo(input, plain.get(), size) != size) {
            throw ContainerError(ContainerFault::wrongLength);
        }
        left -= size;
        // An empty payload is one empty chunk.
        const std::size_t chunks =
            std::max<std::size_t>(1, (size + strong::chunkSize - 1) / strong::chunkSize);
        const std::size_t stored = size + chunks * strong::chunkTagSize;
        unsigned char* out = output.room(stored);
        workers.each(chunks, [&](ChunkCipher& cipher, std::size_t i) {
            const std::size_t from = i * strong::chunkSize;
            const std::size_t bytes = std::min(strong::chunkSize, size - from);
            cipher.seal(first + i, left == 0 && i + 1 == chunks, plain.get() + from, bytes,
                        out + i * strong::storedChunkSize);
        });
        output.commit(stored);
        first += chunks;
    } while (left > 0);
    // An input longer than declared is as wrong as a shorter one.
    unsigned char beyond = 0;
    if (readUpTo(input, &beyond, 1) != 0) {
        throw ContainerError(ContainerFault::wrongLength);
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

    // A chunk is the last one when the input ends within it or right after it; one byte read
    // ahead of a full batch tells which, and starts the next batch when there is one.
    ChunkWorkers workers(payloadKey, CipherDirection::decrypt);
    // The buffers grow with the input, from two chunks' worth to a batch's: a short payload (a
    // note of a few lines, a fuzzer's input) takes no batch's worth of memory to wipe.
    constexpr std::size_t batchBytes = batchChunks * strong::storedChunkSize;
    std::size_t capacity = 2 * strong::storedChunkSize;
    auto stored = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    std::size_t have = readUpTo(input, stored.get(), capacity);
    while (have == capacity && capacity < batchBytes) {
        const std::size_t grown = std::min(batchBytes, capacity * 4);
        auto larger = std::make_unique_for_overwrite<unsigned char[]>(grown);
        std::copy_n(stored.get(), have, larger.get());
        stored = std::move(larger);
        capacity = grown;
        have += readUpTo(input, stored.get() + have, capacity - have);
    }
    const ChunkBuffer plain = chunkBuffer((capacity + strong::storedChunkSize - 1) /
                                          strong::storedChunkSize * strong::chunkSize);
    for (std::uint64_t first = 0;; first += batchChunks) {
        unsigned char ahead = 0;
        const bool lastBatch = have < capacity || readUpTo(input, &ahead, 1) == 0;
        // Whole stored chunks, and what is left after them (the last chunk, cut short or not).
        const std::size_t chunks = std::max<std::size_t>(1, (have + strong::storedChunkSize - 1) /
                                                                strong::storedChunkSize);
        std::array<bool, batchChunks> opened{};
        workers.each(chunks, [&](ChunkCipher& cipher, std::size_t i) {
            const std::size_t from = i * strong::storedChunkSize;
            const std::size_t bytes = std::min(strong::storedChunkSize, have - from);
            const bool last = lastBatch && i + 1 == chunks;
            // Only an empty payload ends in an empty chunk.
            opened[i] = !(last && first + i > 0 && bytes == strong::chunkTagSize) &&
                        cipher.open(first + i, last, stored.get() + from, bytes,
                                    plain.get() + i * strong::chunkSize);
        });
        // What went out is exactly the verified chunks before the first that is not.
        const auto bad = static_cast<std::size_t>(
            std::find(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(chunks), false) -
            opened.begin());
        const std::size_t good = bad < chunks ? bad : chunks;
        const std::size_t payload =
            good == chunks ? have - chunks * strong::chunkTagSize : good * strong::chunkSize;
        if (payload > 0) {
            output.write(plain.get(), payload);
        }
        if (good < chunks) {
            return statusDamaged; // the header verified: the password is right
        }
        if (lastBatch) {
            if (opener.keep != nullptr) {
                *opener.keep = std::move(held);
            }
            return statusOk;
        }
        stored[0] = ahead;
        have = 1 + readUpTo(input, stored.get() + 1, capacity - 1);
    }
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
