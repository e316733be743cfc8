// The C entry points. The caller's bytes are read in place and results are produced straight into
// the malloc block handed to the caller, so a call copies nothing; every exception ends as NULL or
// statusError, and no engine message gets through.
#include "veilnote/core/secret_buffer.h"

#include "container_engine.h"
#include "container_format.h"
#include "held_key.h"
#include "strong_format.h"

#include <openssl/crypto.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace veilnote {
namespace {

struct FreeBlock {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};
using MallocBlock = std::unique_ptr<unsigned char, FreeBlock>;

// Fresh memory is faulted in page by page as the result is written; for large results, huge
// pages cut that cost by an order of magnitude. The block is aligned to them and rounded up to
// whole ones, so that no part of it is left to small pages: those at either end would otherwise
// cost as much as all the rest.
constexpr std::size_t hugePage = std::size_t{2} << 20;

MallocBlock allocateBlock(std::size_t size) {
    if (size < 4 * hugePage || size > SIZE_MAX - hugePage) {
        // An empty result is still a valid block.
        return MallocBlock(static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size)));
    }
    const std::size_t rounded = (size + hugePage - 1) / hugePage * hugePage;
    MallocBlock block(static_cast<unsigned char*>(std::aligned_alloc(hugePage, rounded)));
    if (block) {
        // Only advice: when the kernel declines, the block works the same.
        (void)madvise(block.get(), rounded, MADV_HUGEPAGE);
    }
    return block;
}

// The largest container a payload of this size can give (the most filler, a whole padding
// block). Zero when that size is not representable.
std::size_t containerCapacityFor(std::size_t payload) {
    constexpr std::size_t overhead = format::headerSize + format::saltSize +
                                     format::lengthFieldSize + 1 + format::mostFiller +
                                     format::digestSize + format::blockSize;
    return payload > SIZE_MAX - overhead ? 0 : payload + overhead;
}

// The same for a version 6 container: its header, and a tag for every chunk (an empty payload
// has one empty chunk).
std::size_t strongCapacityFor(std::size_t payload) {
    const std::size_t chunks =
        payload == 0 ? 1 : payload / strong::chunkSize + (payload % strong::chunkSize != 0);
    const std::size_t overhead = strong::headerSize + chunks * strong::chunkTagSize;
    return payload > SIZE_MAX - overhead ? 0 : payload + overhead;
}

// Collects the payload in a block of fixed capacity. A payload is always shorter than its
// container, so the container's length is enough.
class BlockSink final : public PayloadSink {
public:
    BlockSink(unsigned char* block, std::size_t capacity) : block_(block), capacity_(capacity) {}

    void write(const unsigned char* data, std::size_t size) override {
        if (size > capacity_ - size_) {
            throw std::length_error("payload longer than its container");
        }
        std::memcpy(block_ + size_, data, size);
        size_ += size;
    }
    std::size_t size() const { return size_; }

private:
    unsigned char* block_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

// Wipes the plaintext written so far unless the block is handed to the caller.
class PlaintextGuard {
public:
    PlaintextGuard(MallocBlock& block, const BlockSink& sink) : block_(block), sink_(sink) {}
    ~PlaintextGuard() {
        if (block_) {
            OPENSSL_cleanse(block_.get(), sink_.size());
        }
    }
    unsigned char* release() { return block_.release(); }

private:
    MallocBlock& block_;
    const BlockSink& sink_;
};

// Writes a container for the payload into a new block of `capacity` bytes (0: a size that is not
// representable) and hands the block over; NULL when memory is short or writing fails.
template <class Write>
unsigned char* containerBlock(std::size_t capacity, const unsigned char* data, std::size_t length,
                              std::size_t* outLength, const Write& write) noexcept {
    try {
        MallocBlock block = capacity == 0 ? nullptr : allocateBlock(capacity);
        if (!block) {
            return nullptr;
        }
        MemorySource plain(data, length);
        MemorySink container(block.get(), capacity);
        write(plain, container);
        *outLength = container.written();
        return block.release();
    } catch (...) {
        return nullptr;
    }
}

} // namespace
} // namespace veilnote

extern "C" unsigned char* encryptToBuffer(const unsigned char* data, size_t length,
                                          const char* password, size_t* outLength) {
    using namespace veilnote;
    if (data == nullptr || password == nullptr || outLength == nullptr) {
        return nullptr;
    }
    return containerBlock(containerCapacityFor(length), data, length, outLength,
                          [&](ByteSource& plain, ByteSink& container) {
                              encryptContainer(plain, length, container,
                                               std::string_view(password));
                          });
}

extern "C" unsigned char* decryptFromBuffer(const unsigned char* data, size_t length,
                                            const char* password, int32_t* status,
                                            size_t* outLength) {
    return decryptFromBufferKeepingKey(data, length, password, status, outLength, nullptr);
}

extern "C" unsigned char* decryptFromBufferKeepingKey(const unsigned char* data, size_t length,
                                                      const char* password, int32_t* status,
                                                      size_t* outLength, HeldKey** key) {
    using namespace veilnote;
    if (data == nullptr || password == nullptr || status == nullptr || outLength == nullptr) {
        return nullptr;
    }
    try {
        MemorySource container(data, length);
        MallocBlock block = allocateBlock(length);
        if (!block) {
            throw std::bad_alloc();
        }
        BlockSink sink(block.get(), length);
        PlaintextGuard guard(block, sink);

        std::unique_ptr<HeldKey> held;
        *status = decryptContainer(
            container, sink, {std::string_view(password), key != nullptr ? &held : nullptr}, false);
        if (*status == statusDamaged) {
            *outLength = sink.size(); // the payload that verified, itself wiped with the block
        }
        if (*status != statusOk) {
            return nullptr;
        }
        *outLength = sink.size();
        if (key != nullptr) {
            *key = held.release();
        }
        return guard.release();
    } catch (...) {
        *status = statusError;
        return nullptr;
    }
}

extern "C" HeldKey* deriveHeldKey(const char* password, uint32_t memoryKiB, uint32_t passes,
                                  uint32_t lanes) {
    using namespace veilnote;
    if (password == nullptr || lanes > strong::mostLanes) {
        return nullptr;
    }
    try {
        const StrongFormat cost{static_cast<std::uint8_t>(lanes), memoryKiB, passes};
        return strong::holdNewKey(std::string_view(password), cost).release();
    } catch (...) {
        return nullptr;
    }
}

extern "C" unsigned char* encryptToBufferWithKey(const unsigned char* data, size_t length,
                                                 const HeldKey* key, size_t* outLength) {
    using namespace veilnote;
    if (data == nullptr || key == nullptr || outLength == nullptr) {
        return nullptr;
    }
    return containerBlock(strongCapacityFor(length), data, length, outLength,
                          [&](ByteSource& plain, ByteSink& container) {
                              writeStrongContainer(plain, length, container, *key);
                          });
}

extern "C" void heldKeyCost(const HeldKey* key, uint32_t* memoryKiB, uint32_t* passes,
                            uint32_t* lanes) {
    if (key == nullptr || memoryKiB == nullptr || passes == nullptr || lanes == nullptr) {
        return;
    }
    *memoryKiB = key->cost.memoryKiB;
    *passes = key->cost.passes;
    *lanes = key->cost.lanes;
}

extern "C" const char* heldKeyPassword(const HeldKey* key) {
    return key != nullptr ? key->password() : nullptr;
}

extern "C" void releaseHeldKey(HeldKey* key) {
    const std::unique_ptr<HeldKey> owned(key);
}
