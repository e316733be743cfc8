// Stream buffers over memory, so the buffer interface feeds the engine without extra copies.
#pragma once

#include <cstddef>
#include <streambuf>

namespace veilnote {

// Reads a caller's bytes in place. The bytes are never written: the get area only moves forward.
class MemoryInputBuffer final : public std::streambuf {
public:
    MemoryInputBuffer(const unsigned char* data, std::size_t size) {
        // std::streambuf wants mutable pointers; nothing here writes through them.
        auto* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }
};

// Writes into a block of fixed capacity; a write past its end is refused, which makes the
// stream fail instead of growing.
class FixedOutputBuffer final : public std::streambuf {
public:
    FixedOutputBuffer(unsigned char* block, std::size_t capacity) {
        auto* begin = reinterpret_cast<char*>(block);
        setp(begin, begin + capacity);
    }
    std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

} // namespace veilnote
