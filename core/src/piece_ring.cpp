#include "piece_ring.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace veilnote {

// Ring storage stays with the thread that asked for it, from one call to the next. A megabyte
// allocated afresh for every call costs its page faults every time; it also moves glibc's
// threshold between heap and mmap back and forth, so that the caller's own blocks of about
// the same size come fresh from the kernel each time as well (measured: 1 MiB calls took three
// times as long).
struct PieceRing::CachedStorage {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    bool inUse = false;
};

namespace {
// A thread may hold two rings at once: the one it reads through and the one it writes through.
thread_local PieceRing::CachedStorage caches[2];
} // namespace

PieceRing::PieceRing(std::size_t pieceCount, std::size_t storageSize)
    : storageSize_(storageSize), batch_(std::max<std::size_t>(1, pieceCount / 2)),
      pieces_(pieceCount) {
    const std::size_t total = pieceCount * storageSize;
    unsigned char* storage = nullptr;
    for (CachedStorage& cached : caches) {
        if (!cached.inUse) {
            cache_ = &cached;
            break;
        }
    }
    if (cache_ != nullptr) {
        if (cache_->size < total) {
            cache_->bytes.reset();
            // Not zeroed: pages nobody writes (memory read in place) are never touched.
            cache_->bytes = std::make_unique_for_overwrite<unsigned char[]>(total);
            cache_->size = total;
        }
        cache_->inUse = true;
        storage = cache_->bytes.get();
    } else {
        own_ = std::make_unique_for_overwrite<unsigned char[]>(total);
        storage = own_.get();
    }
    for (std::size_t i = 0; i < pieceCount; ++i) {
        pieces_[i].storage = storage + i * storageSize;
    }
}

PieceRing::~PieceRing() {
    for (const Piece& piece : pieces_) {
        OPENSSL_cleanse(piece.storage, storageUsed_);
    }
    if (cache_ != nullptr) {
        cache_->inUse = false;
    }
}

void PieceRing::noteStorageUse(std::size_t bytes) {
    storageUsed_ = std::max(storageUsed_, std::min(bytes, storageSize_));
}

PieceRing::Piece* PieceRing::nextToFill() {
    std::unique_lock lock(mutex_);
    if (free() == 0 && !abandoned_) {
        fillerWaiting_ = true;
        fillerWakes_.wait(lock, [this] { return free() >= batch_ || abandoned_; });
        fillerWaiting_ = false;
    }
    return abandoned_ ? nullptr : &pieces_[filled_ % pieces_.size()];
}

bool PieceRing::fillingWouldWait() {
    const std::lock_guard lock(mutex_);
    return free() == 0 && !abandoned_;
}

void PieceRing::filled() {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        ++filled_;
        wake = drainerWaiting_ && ready() >= batch_;
    }
    if (wake) {
        drainerWakes_.notify_one();
    }
}

void PieceRing::finishFilling() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    drainerWakes_.notify_one();
}

PieceRing::Piece* PieceRing::nextToDrain() {
    std::unique_lock lock(mutex_);
    if (ready() == 0 && !finished_ && !abandoned_) {
        drainerWaiting_ = true;
        drainerWakes_.wait(lock, [this] { return ready() >= batch_ || finished_ || abandoned_; });
        drainerWaiting_ = false;
    }
    if (abandoned_ || ready() == 0) {
        return nullptr;
    }
    return &pieces_[drained_ % pieces_.size()];
}

void PieceRing::drained() {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        ++drained_;
        wake = fillerWaiting_ && free() >= batch_;
    }
    if (wake) {
        fillerWakes_.notify_one();
    }
}

void PieceRing::abandon() {
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    fillerWakes_.notify_one();
    drainerWakes_.notify_one();
}

} // namespace veilnote
