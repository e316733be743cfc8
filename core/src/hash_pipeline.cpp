/*
 * Passes filled slots from the calling thread to one hashing thread through a ring. Two counters
 * under one mutex carry all the state: submitted_ moves on in submit(), hashed_ in run(), and
 * their difference is the number of slots still owed a hash. The caller repeats acquire() and
 * submit(), then calls finish() before it reads the digest.
 */
#include "hash_pipeline.h"

#include "engine_counters.h"

#include "veilnote/core/engine_tuning.h"
#include "veilnote/core/secret_stream.h"

#include <openssl/crypto.h>

#include <atomic>
#include <stdexcept>

namespace veilnote {

HashPipeline::HashPipeline(Sha256& digest, std::size_t slotSize)
    : digest_(digest), slots_(slotCount) {
    for (Slot& slot : slots_) {
        slot.bytes.resize(slotSize);
    }
    thread_ = std::thread([this] { run(); });
    ++tuning::threadsStarted;
}

HashPipeline::~HashPipeline() {
    // Joined before the wipe, since the thread may still be reading a slot.
    stop();
    // The slots held plaintext.
    for (Slot& slot : slots_) {
        OPENSSL_cleanse(slot.bytes.data(), slot.bytes.size());
    }
}

void HashPipeline::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

HashPipeline::Slot& HashPipeline::acquire() {
    std::unique_lock lock(mutex_);
    // A slot is free again once the thread has hashed what was handed on in it.
    changed_.wait(lock, [this] { return submitted_ - hashed_ < slotCount || failed_; });
    if (failed_) {
        throw std::runtime_error(containerErrors::hashUpdate);
    }
    // With 5 submitted and 2 hashed, slots 2, 3 and 0 are pending and 5 % 4 gives slot 1, which is
    // free.
    return slots_[submitted_ % slotCount];
}

void HashPipeline::submit(const unsigned char* from, std::size_t length) {
    {
        const std::lock_guard lock(mutex_);
        Slot& slot = slots_[submitted_ % slotCount];
        slot.hashFrom = from;
        slot.hashLength = length;
        ++submitted_;
    }
    changed_.notify_all();
}

void HashPipeline::finish() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return hashed_ == submitted_ || failed_; });
    }
    stop();
    if (failed_) {
        throw std::runtime_error(containerErrors::hashUpdate);
    }
}

void HashPipeline::run() {
    for (;;) {
        const Slot* slot = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return hashed_ < submitted_ || stopping_; });
            // Stopping alone does not end the loop: slots already submitted are hashed first.
            if (hashed_ == submitted_) {
                return; // stopping, nothing left
            }
            slot = &slots_[hashed_ % slotCount];
        }
        bool ok = true;
        try {
            // Hashed without the lock, so the caller can fill other slots meanwhile; acquire()
            // won't give this one out until hashed_ moves on.
            digest_.update(slot->hashFrom, slot->hashLength);
        } catch (const std::exception&) {
            ok = false;
        }
        {
            const std::lock_guard lock(mutex_);
            failed_ = failed_ || !ok;
            ++hashed_;
        }
        changed_.notify_all();
        if (!ok) {
            return;
        }
    }
}

} // namespace veilnote
