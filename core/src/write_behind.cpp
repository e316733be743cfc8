/*
 * Gathers output in ring pieces on the producing thread, while a writer thread drains them into
 * the target. Each room() is followed by writing into the space and a commit() of the bytes used;
 * a piece is handed on once the next request does not fit. finish() hands on the last piece,
 * closes the ring and joins the writer.
 */
#include "write_behind.h"

#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_stream.h"

#include <stdexcept>

namespace veilnote {

// The writer's job uses ring_, which is declared before writer_ and so is destroyed after it.
WriteBehindSink::WriteBehindSink(Deliver deliver)
    : ring_(tuning::ringPieceCount / 2, 2 * static_cast<std::size_t>(tuning::parallelPieceSize)),
      writer_(
          ring_,
          [this, deliver = std::move(deliver)] {
              drainEach(ring_,
                        [&](const PieceRing::Piece& piece) { deliver(piece.data, piece.size); });
          },
          SideThread::Start::later) {}

unsigned char* WriteBehindSink::room(std::size_t size) {
    // A request is never split across pieces, so the rest of this one stays unused.
    if (current_ != nullptr && fill_ + size > ring_.storageSize()) {
        handOn();
    }
    if (current_ == nullptr) {
        current_ = ring_.nextToFill();
        if (current_ == nullptr) {
            writer_.raiseFailure(ContainerFault::writeFailed);
        }
        fill_ = 0;
    }
    if (size > ring_.storageSize()) {
        throw std::length_error("output piece larger than the ring's");
    }
    return current_->storage + fill_;
}

void WriteBehindSink::commit(std::size_t size) {
    fill_ += size;
    ring_.noteStorageUse(fill_);
}

void WriteBehindSink::handOn() {
    current_->data = current_->storage;
    current_->size = fill_;
    ring_.filled();
    current_ = nullptr;
    // Equality, not >=, so that later pieces do not start the thread again.
    if (++handedOn_ == ring_.batch()) {
        writer_.start();
    }
}

void WriteBehindSink::finish() {
    if (current_ != nullptr && fill_ > 0) {
        handOn();
    }
    ring_.finishFilling();
    writer_.join();
}

PayloadWriteBehind::PayloadWriteBehind(PayloadSink& target)
    : behind_(
          [&target](const unsigned char* data, std::size_t size) { target.write(data, size); }) {}

} // namespace veilnote
