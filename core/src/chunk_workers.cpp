#include "chunk_workers.h"

#include "veilnote/core/engine_tuning.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace veilnote::strong {

// Slot memory stays with the thread that asked for it, from one call to the next, as piece_ring's
// does: fresh memory costs a page fault every 4 KiB, which on a virtual machine is slower than
// sealing the page.
struct ChunkWorkers::Storage {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    bool inUse = false;
};

namespace {

thread_local ChunkWorkers::Storage callersStorage;

// How long a thread that has run out of chunks looks for more before it sleeps: a sleeping thread
// takes a system call to wake and a scheduler's delay to run, which a thread just done with its
// chunk saves when the next batch is a few microseconds away; threads waiting on a slow file
// sleep soon. (50 microseconds made four times the calls to yield, for no more speed.)
constexpr auto lookForWorkFor = std::chrono::microseconds(10);

// A helper is worth waking for two chunks or more of its own.
constexpr std::size_t chunksPerHelper = 2;
// A batch just read wakes waiting threads only while fewer are awake than one for every few
// chunks waiting: more would share the chunks so finely that each woke for one, then slept again,
// and where the input or the output is the slower, those awake keep up by themselves.
constexpr std::size_t chunksPerWake = 4;

// Rooms start on page boundaries. The kernel copies between a file's pages and memory 16 bytes
// past a boundary (where malloc puts a large block) at half the speed, as measured on AMD Zen 3.
constexpr std::size_t pageSize = 4096;
constexpr std::size_t roomSpan = (batchBytes + pageSize - 1) / pageSize * pageSize;

// Slots for a call with `threads` threads: one being read, one being written, and enough being
// worked on that no thread runs out while the others pass their batches on.
std::size_t slotsFor(std::size_t threads) {
    return 4 + threads / batchChunks;
}

} // namespace

ChunkWorkers::ChunkWorkers(const Key& payloadKey, CipherDirection direction, BatchSteps& steps,
                           std::uint64_t batchesAtMost)
    : key_(payloadKey), direction_(direction), steps_(steps),
      helpersWanted_(tuning::chunkHelperThreads()) {
    // A batch read whole waits for the next read to say whether it was the last: two slots at
    // least.
    const auto slots = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(batchesAtMost == UINT64_MAX ? UINT64_MAX : batchesAtMost + 1, 2,
                                  slotsFor(1 + helpersWanted_)));
    // Not zeroed: pages nobody writes (input read in place, output written into the sink) are
    // never touched.
    const std::size_t total = slots * 2 * roomSpan + pageSize;
    unsigned char* memory = nullptr;
    if (!callersStorage.inUse) {
        storage_ = &callersStorage;
        if (storage_->size < total) {
            storage_->bytes.reset();
            storage_->bytes = std::make_unique_for_overwrite<unsigned char[]>(total);
            storage_->size = total;
        }
        storage_->inUse = true;
        memory = storage_->bytes.get();
    } else {
        ownStorage_ = std::make_unique_for_overwrite<unsigned char[]>(total);
        memory = ownStorage_.get();
    }
    slots_.resize(slots);
    free_.reserve(slots);
    inFlight_.reserve(slots);
    memory += (pageSize - reinterpret_cast<std::uintptr_t>(memory) % pageSize) % pageSize;
    for (std::size_t i = slots; i-- > 0;) {
        slots_[i].batch.inRoom = memory + 2 * i * roomSpan;
        slots_[i].batch.outRoom = slots_[i].batch.inRoom + roomSpan;
        free_.push_back(&slots_[i]);
    }
}

ChunkWorkers::~ChunkWorkers() {
    for (Slot& slot : slots_) {
        unsigned char* plaintext =
            direction_ == CipherDirection::encrypt ? slot.batch.inRoom : slot.batch.outRoom;
        OPENSSL_cleanse(plaintext, slot.plaintextUsed);
    }
    if (storage_ != nullptr) {
        storage_->inUse = false;
    }
}

void ChunkWorkers::run() {
    work();
    std::unique_lock lock(mutex_);
    // Whoever still reads or writes may yet ask for helpers: the list is complete once neither
    // does.
    wake_.wait(lock, [this] { return !reading_ && !writing_; });
    lock.unlock();
    for (helpers::JobEnd& helper : helpers_) {
        helper.wait();
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
}

// Passing on comes first, since it frees a slot for reading; reading next, since the input is
// the one thing only a single thread can do; then the chunks.
void ChunkWorkers::work() {
    std::unique_ptr<ChunkCipher> cipher; // this thread's own, made for its first chunk
    std::unique_lock lock(mutex_);
    ++awake_;
    while (!over_) {
        if (!writeOldest(lock) && !readNext(lock) && !workOnAChunk(lock, cipher)) {
            waitForWork(lock);
        }
    }
    --awake_;
}

bool ChunkWorkers::writeOldest(std::unique_lock<std::mutex>& lock) {
    if (writing_ || inFlight_.empty() || !complete(*inFlight_.front())) {
        return false;
    }
    writing_ = true;
    Slot& slot = *inFlight_.front();
    lock.unlock();
    bool goOn = false;
    std::exception_ptr error;
    try {
        goOn = steps_.write(slot.batch);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    writing_ = false;
    inFlight_.erase(inFlight_.begin());
    free_.push_back(&slot);
    if (error) {
        fail(error);
    } else if (!goOn || slot.batch.last) {
        end();
    } else if (over_) {
        wake_.notify_all(); // the caller may be waiting for the writing to end
    }
    return true;
}

bool ChunkWorkers::readNext(std::unique_lock<std::mutex>& lock) {
    if (reading_ || inputEnded_ || free_.empty()) {
        return false;
    }
    reading_ = true;
    Slot& slot = *free_.back();
    free_.pop_back();
    slot.batch.first = nextChunk_;
    slot.batch.in = nullptr;
    slot.batch.out = nullptr;
    Slot* undecided =
        !inFlight_.empty() && !inFlight_.back()->batch.decided ? inFlight_.back() : nullptr;
    lock.unlock();
    bool read = false;
    std::exception_ptr error;
    try {
        read = steps_.read(slot.batch);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error) {
        free_.push_back(&slot);
        reading_ = false;
        fail(error);
        return true;
    }
    if (undecided != nullptr) {
        // Its last chunk can be taken now that its flag is known.
        undecided->batch.last = !read;
        undecided->batch.decided = true;
        undecided->claimable = undecided->batch.chunks;
        ++unclaimed_;
        ++events_;
    }
    if (read) {
        publish(slot);
    } else {
        free_.push_back(&slot);
        inputEnded_ = true;
        if (undecided == nullptr) {
            // Nothing would ever be the last batch: a step that broke its contract.
            fail(std::make_exception_ptr(std::logic_error("input ended without a last batch")));
        }
    }
    const std::size_t wanted = (unclaimed_ + chunksPerWake - 1) / chunksPerWake;
    if (waiting_ > 0 && wanted > awake_) {
        const std::size_t wakes = std::min(waiting_, wanted - awake_);
        for (std::size_t i = 0; i < wakes; ++i) {
            wake_.notify_one();
        }
    }
    if (helpers_.size() < helpersWanted_ && !over_) {
        lock.unlock();
        offerHelpers();
        lock.lock();
    }
    reading_ = false;
    if (over_) {
        wake_.notify_all(); // the caller may be waiting for the reading to end
    }
    return true;
}

void ChunkWorkers::publish(Slot& slot) {
    Batch& batch = slot.batch;
    slot.claimable = batch.decided ? batch.chunks : batch.chunks - 1;
    slot.claimed = 0;
    slot.finished = 0;
    if (direction_ == CipherDirection::encrypt) {
        if (batch.in == batch.inRoom) {
            slot.plaintextUsed = std::max(slot.plaintextUsed, batch.inSize);
        }
    } else {
        slot.plaintextUsed = std::max(slot.plaintextUsed, batch.chunks * chunkSize);
    }
    unclaimed_ += slot.claimable;
    inFlight_.push_back(&slot);
    nextChunk_ += batch.chunks;
    chunksRead_ += batch.chunks;
    if (batch.decided && batch.last) {
        inputEnded_ = true;
    }
    ++events_;
}

// On the reading thread, which alone touches helpers_ while the call runs.
void ChunkWorkers::offerHelpers() {
    std::size_t wanted = 0;
    {
        const std::lock_guard lock(mutex_);
        wanted = std::min<std::uint64_t>(helpersWanted_, chunksRead_ / chunksPerHelper);
    }
    while (helpers_.size() < wanted) {
        helpers::JobEnd helper;
        try {
            helper = helpers::offer([this] { work(); }, helpersWanted_);
        } catch (...) {
            return; // no thread to be had: the threads there are finish the work
        }
        if (!helper.valid()) {
            return; // the pool is at its size
        }
        helpers_.push_back(std::move(helper));
    }
}

bool ChunkWorkers::workOnAChunk(std::unique_lock<std::mutex>& lock,
                                std::unique_ptr<ChunkCipher>& cipher) {
    if (unclaimed_ == 0) {
        return false;
    }
    Slot* slot = nullptr;
    for (Slot* candidate : inFlight_) {
        if (candidate->claimed < candidate->claimable) {
            slot = candidate;
            break;
        }
    }
    const std::size_t chunk = slot->claimed++;
    --unclaimed_;
    const bool last = chunk + 1 == slot->batch.chunks && slot->batch.last;
    lock.unlock();
    std::exception_ptr error;
    try {
        if (!cipher) {
            cipher = std::make_unique<ChunkCipher>(key_, direction_);
        }
        steps_.work(*cipher, slot->batch, chunk, last);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    ++slot->finished;
    if (error) {
        fail(error);
    }
    return true;
}

void ChunkWorkers::waitForWork(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t seen = events_.load(std::memory_order_relaxed);
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + lookForWorkFor;
    while (events_.load(std::memory_order_relaxed) == seen &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    lock.lock();
    if (events_.load(std::memory_order_relaxed) != seen) {
        return;
    }
    ++waiting_;
    --awake_;
    wake_.wait(lock, [&] { return events_.load(std::memory_order_relaxed) != seen; });
    ++awake_;
    --waiting_;
}

void ChunkWorkers::fail(std::exception_ptr error) {
    if (!error_) {
        error_ = std::move(error);
    }
    end();
}

void ChunkWorkers::end() {
    over_ = true;
    ++events_;
    wake_.notify_all();
}

} // namespace veilnote::strong
