#include "byte_io.h"

#include "veilnote/core/secret_stream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace veilnote {

void ByteSink::put(const unsigned char* data, std::size_t size) {
    std::memcpy(room(size), data, size);
    commit(size);
}

std::span<const unsigned char> StreamSource::next(std::span<unsigned char> room) {
    in_.read(reinterpret_cast<char*>(room.data()), static_cast<std::streamsize>(room.size()));
    return room.first(static_cast<std::size_t>(in_.gcount()));
}

std::span<const unsigned char> MemorySource::next(std::span<unsigned char> room) {
    const std::size_t n = std::min(room.size(), size_ - at_);
    const std::span<const unsigned char> piece(data_ + at_, n);
    at_ += n;
    return piece;
}

unsigned char* StreamSink::room(std::size_t size) {
    // Never empty, so that the cipher is always handed a real address.
    if (buffer_.size() < std::max<std::size_t>(size, 1)) {
        buffer_.resize(std::max<std::size_t>(size, 1));
    }
    return buffer_.data();
}

void StreamSink::commit(std::size_t size) {
    put(buffer_.data(), size);
}

void StreamSink::put(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out_) {
        throw ContainerError(ContainerFault::writeFailed);
    }
}

unsigned char* MemorySink::room(std::size_t size) {
    if (size > capacity_ - written_) {
        throw ContainerError(ContainerFault::writeFailed);
    }
    return block_ + written_;
}

// A fresh page costs its writer a fault: on a virtual machine, about as long as encrypting the
// page. A thread with time to spare takes that cost instead, a huge page's worth at a time.
bool MemorySink::prepareMore() {
    constexpr std::uintptr_t step = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block_);
    const std::uintptr_t from = (start + prepared_ + step - 1) & ~(step - 1);
    const std::uintptr_t to = from + step;
    if (!preparing_ || to > start + capacity_) {
        return false;
    }
    // Touches no byte: the pages are mapped as a write would map them, contents untouched.
    if (madvise(block_ + (from - start), step, MADV_POPULATE_WRITE) != 0) {
        preparing_ = false; // a kernel without it; the writer faults pages in as before
        return false;
    }
    prepared_ = to - start;
    return true;
}

std::size_t readUpTo(ByteSource& input, unsigned char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const auto piece = input.next({into + done, size - done});
        if (piece.empty()) {
            break;
        }
        if (piece.data() != into + done) {
            std::copy(piece.begin(), piece.end(), into + done);
        }
        done += piece.size();
    }
    return done;
}

} // namespace veilnote
