// Output passed on by a thread of its own, so that the thread producing it never waits for the
// target to take the bytes. For a file that is the kernel copying them into the page cache,
// which takes about as long as encrypting them.
#pragma once

#include "byte_io.h"
#include "piece_ring.h"
#include "side_thread.h"

#include "veilnote/core/secret_stream.h"

#include <functional>

namespace veilnote {

class WriteBehindSink final : public ByteSink {
public:
    // Where the bytes go in the end; called on the writing thread only.
    using Deliver = std::function<void(const unsigned char* data, std::size_t size)>;
    explicit WriteBehindSink(Deliver deliver);

    unsigned char* room(std::size_t size) override;
    void commit(std::size_t size) override;
    // Passes on what is left, waits until the target has taken everything and raises the
    // target's error if it had one. Without it, output still waiting is dropped.
    void finish();

private:
    void handOn();

    PieceRing ring_;
    PieceRing::Piece* current_ = nullptr;
    std::size_t fill_ = 0;
    std::size_t handedOn_ = 0;
    SideThread writer_; // starts with the first batch of pieces, or at finish()
};

// The same for a caller's payload sink.
class PayloadWriteBehind final : public PayloadSink {
public:
    explicit PayloadWriteBehind(PayloadSink& target);
    void write(const unsigned char* data, std::size_t size) override { behind_.put(data, size); }
    void finish() { behind_.finish(); }

private:
    WriteBehindSink behind_;
};

} // namespace veilnote
