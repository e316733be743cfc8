// Where the engine reads from and writes to. Streams are read into the engine's own storage;
// memory given by a caller of the buffer interface is read and written in place, so a large
// buffer is touched once by the cipher and once by the hash, and never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

namespace veilnote {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next bytes, at most room.size() of them: read into `room`, or in place where the
    // source holds them in memory. Empty at the end of the input.
    virtual std::span<const unsigned char> next(std::span<unsigned char> room) = 0;
    // How many bytes are left, where the source knows (memory does, a stream does not).
    virtual std::optional<std::uint64_t> bytesLeft() const { return std::nullopt; }
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Room for exactly `size` bytes, which the caller writes and then hands on with commit().
    virtual unsigned char* room(std::size_t size) = 0;
    virtual void commit(std::size_t size) = 0;

    // Passes on `size` bytes; by default copied out through room() and commit().
    virtual void put(const unsigned char* data, std::size_t size);
    // Room for all the `size` bytes still to come at once, where the sink holds its output in
    // memory, so that several threads can write parts of it side by side (committed afterwards,
    // as usual); null where it does not (a stream), which is then given its bytes in order.
    virtual unsigned char* roomForAll(std::size_t) { return nullptr; }
    // Whether taking bytes can keep the caller waiting (a stream's system calls), so that
    // passing them on from a thread of its own pays.
    virtual bool slowToTake() const { return false; }
    // Gets a little more of the output ready ahead of the writer, from a thread with time to
    // spare; false when there is nothing (more) to do. Only a hint, and called from a thread
    // other than the one writing.
    virtual bool prepareMore() { return false; }
};

// Up to `size` bytes off the input, copied to `into`; fewer only at the end of the input.
std::size_t readUpTo(ByteSource& input, unsigned char* into, std::size_t size);

class StreamSource final : public ByteSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    std::span<const unsigned char> next(std::span<unsigned char> room) override;

private:
    std::istream& in_;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    std::span<const unsigned char> next(std::span<unsigned char> room) override;
    std::optional<std::uint64_t> bytesLeft() const override { return size_ - at_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Output a stream refuses ends the call as an error: a container with a hole in it would
// otherwise look complete.
class StreamSink final : public ByteSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    unsigned char* room(std::size_t size) override;
    void commit(std::size_t size) override;
    void put(const unsigned char* data, std::size_t size) override;
    bool slowToTake() const override { return true; }

private:
    std::ostream& out_;
    std::vector<unsigned char> buffer_;
};

// A block of fixed capacity; asking for room past its end is refused the same way.
class MemorySink final : public ByteSink {
public:
    MemorySink(unsigned char* block, std::size_t capacity) : block_(block), capacity_(capacity) {}
    unsigned char* room(std::size_t size) override;
    void commit(std::size_t size) override { written_ += size; }
    unsigned char* roomForAll(std::size_t size) override { return room(size); }
    std::size_t written() const { return written_; }
    // Faults the next of the block's fresh pages in ahead of the writer.
    bool prepareMore() override;

private:
    unsigned char* block_;
    std::size_t capacity_;
    std::size_t written_ = 0;
    std::size_t prepared_ = 0; // prepare()'s own
    bool preparing_ = true;    // false once the kernel has refused
};

} // namespace veilnote
