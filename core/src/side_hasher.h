// SHA-256 on a second thread while the calling thread decrypts: the caller decrypts each piece
// into storage of the ring and hands on the part of it that belongs to the body.
#pragma once

#include "crypto_primitives.h"
#include "piece_ring.h"
#include "side_thread.h"

#include <cstddef>

namespace veilnote {

class SideHasher {
public:
    // The digest is updated only by the hashing thread until finish() returns.
    explicit SideHasher(Sha256& digest);

    // Storage to decrypt the next piece into.
    unsigned char* nextStorage();
    // Hands on `size` bytes at `from`, inside the storage nextStorage() gave, of which `written`
    // bytes were used.
    void hash(const unsigned char* from, std::size_t size, std::size_t written);
    // Waits until every piece handed on is hashed; raises the hashing error if there was one.
    void finish();

private:
    PieceRing ring_;
    PieceRing::Piece* current_ = nullptr;
    std::size_t handedOn_ = 0;
    SideThread thread_; // starts with the first batch of pieces, or at finish()
};

} // namespace veilnote
