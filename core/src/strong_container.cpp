// The version 6 container (strong_format.h): writing it, and reading it one verified chunk at a
// time, so that no byte goes out before its chunk's tag has been checked.
#include "byte_io.h"
#include "container_engine.h"
#include "held_key.h"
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

void encryptStrongContainer(ByteSource& input, std::uint64_t length, ByteSink& output,
                            std::string_view password, const StrongFormat& cost) {
    writeStrongContainer(input, length, output, *strong::holdNewKey(password, cost));
}

DecryptStatus decryptStrongContainer(std::uint8_t family, ByteSource& input, PayloadSink& output,
                                     std::string_view password, std::unique_ptr<HeldKey>* keep) {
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

    std::unique_ptr<HeldKey> held = strong::holdKey(password, header.salt(), cost);
    const Key& key = held->key();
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
            if (keep != nullptr) {
                *keep = std::move(held);
            }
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
