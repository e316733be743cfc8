#include "byte_io.h"

#include "veilnote/core/secret_stream.h"

#include <algorithm>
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
        throw std::runtime_error(containerErrors::writeFailed);
    }
}

unsigned char* MemorySink::room(std::size_t size) {
    if (size > capacity_ - written_) {
        throw std::runtime_error(containerErrors::writeFailed);
    }
    return block_ + written_;
}

} // namespace veilnote
