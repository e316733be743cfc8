/*
 * Hashes pieces on a helper thread while the caller produces the next ones. Each piece takes
 * nextStorage() and then hash(); finish() closes the run.
 */
#include "side_hasher.h"

#include "container_format.h"
#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_stream.h"

namespace veilnote {

SideHasher::SideHasher(Sha256& digest)
    : ring_(tuning::ringPieceCount,
            static_cast<std::size_t>(tuning::parallelPieceSize) + format::blockSize),
      thread_(
          ring_,
          [this, &digest] {
              drainEach(ring_, [&](const PieceRing::Piece& piece) {
                  digest.update(piece.data, piece.size);
              });
          },
          SideThread::Start::later) {}

unsigned char* SideHasher::nextStorage() {
    current_ = ring_.nextToFill();
    if (current_ == nullptr) {
        // Null means the hashing job failed and abandoned the ring; this call always throws.
        thread_.raiseFailure(ContainerFault::hashUpdate);
    }
    return current_->storage;
}

void SideHasher::hash(const unsigned char* from, std::size_t size, std::size_t written) {
    ring_.noteStorageUse(written);
    current_->data = from;
    current_->size = size;
    ring_.filled();
    // A batch is half the ring, so draining starts before the ring can fill up.
    if (++handedOn_ == ring_.batch()) {
        thread_.start();
    }
}

void SideHasher::finish() {
    // Must precede join(), or the job would wait for more pieces forever.
    ring_.finishFilling();
    thread_.join();
}

} // namespace veilnote
