// A fixed ring of pieces between two threads: one side fills pieces, the other drains them in the
// same order. Memory stays at the ring whatever the size of the data.
//
// A side that has to wait is woken only once half the ring is ready for it, so the threads trade
// pieces in batches instead of waking each other for every piece; a wake-up costs a system call
// and a context switch, which on a busy pair of cores is not small next to a piece.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace veilnote {

class PieceRing {
public:
    struct Piece {
        unsigned char* storage = nullptr;    // room for storageSize bytes, owned by the ring
        const unsigned char* data = nullptr; // what the piece holds: in storage or elsewhere
        std::size_t size = 0;
    };

    PieceRing(std::size_t pieceCount, std::size_t storageSize);
    PieceRing(const PieceRing&) = delete;
    PieceRing& operator=(const PieceRing&) = delete;
    // Wipes the storage, which may have held plaintext.
    ~PieceRing();
    struct CachedStorage;
    // Storage is kept for the calling thread between rings; rings must be made and destroyed on
    // the same thread.

    // The filling side. nextToFill() is null once the ring has been abandoned.
    Piece* nextToFill();
    void filled();           // hands on the piece nextToFill() gave
    void finishFilling();    // no more pieces will come
    bool fillingWouldWait(); // nextToFill() would wait for the draining side now

    // The draining side. nextToDrain() is null once filling has finished and every piece has been
    // drained, or once the ring has been abandoned.
    Piece* nextToDrain();
    void drained(); // frees the piece nextToDrain() gave

    // Either side giving up: the other side's next call returns null.
    void abandon();

    std::size_t storageSize() const { return storageSize_; }
    // How many ready pieces wake a waiting drainer.
    std::size_t batch() const { return batch_; }
    // Marks `bytes` of a piece's storage as written, so that only written storage is wiped.
    void noteStorageUse(std::size_t bytes);

private:
    std::size_t ready() const { return filled_ - drained_; }
    std::size_t free() const { return pieces_.size() - ready(); }

    std::size_t storageSize_;
    std::size_t batch_;
    CachedStorage* cache_ = nullptr;       // the calling thread's storage, when it was free
    std::unique_ptr<unsigned char[]> own_; // otherwise
    std::size_t storageUsed_ = 0;          // the most any piece has written into its storage
    std::vector<Piece> pieces_;

    std::mutex mutex_;
    std::condition_variable fillerWakes_;
    std::condition_variable drainerWakes_;
    std::size_t filled_ = 0;  // pieces handed on so far
    std::size_t drained_ = 0; // pieces freed again so far
    bool fillerWaiting_ = false;
    bool drainerWaiting_ = false;
    bool finished_ = false;
    bool abandoned_ = false;
};

// The draining side's whole job: `use` on every piece, in order. A failure abandons the ring, so
// that the filling side stops at its next piece, and is raised again.
template <class Use> void drainEach(PieceRing& ring, Use use) {
    try {
        while (const PieceRing::Piece* piece = ring.nextToDrain()) {
            use(*piece);
            ring.drained();
        }
    } catch (...) {
        ring.abandon();
        throw;
    }
}

} // namespace veilnote
