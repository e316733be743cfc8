// Version 6 chunks sealed or opened by the calling thread and helper threads together, a batch at
// a time, with reading and writing overlapping the work: chunks are independent of each other,
// only the input and the output are in order.
//
// Every thread of a call runs the same loop and takes whatever is to be done: passing on the
// oldest batch once all its chunks are done (one thread at a time), reading the next batch into a
// free slot (one thread at a time), or the next chunk of a batch read. The calling thread alone
// can do all of it, so a call never waits for a helper: helpers join as the pool has them free
// (helper_threads' offer), up to tuning::chunkHelperThreads(). Memory is a few slots of a batch
// each, kept by the calling thread between calls, whatever the size of the data.
#pragma once

#include "strong_primitives.h"

#include "helper_threads.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace veilnote::strong {

// Chunks in a batch: what is read and written at a time. A batch is a megabyte, large enough for
// few calls into the streams and small enough that a few of them in flight keep every thread
// busy. (Fuzzing builds take a few, so that inputs cross batches.)
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::size_t batchChunks = 4;
#else
inline constexpr std::size_t batchChunks = 16;
#endif
// Room for a batch on either side: stored chunks are the larger.
inline constexpr std::size_t batchBytes = batchChunks * storedChunkSize;

struct Batch {
    std::uint64_t first = 0; // the container's number for its first chunk
    std::size_t chunks = 0;
    // Whether the container ends with this batch. A batch read whole may be followed by nothing;
    // then `decided` is false and the next read says.
    bool last = false;
    bool decided = true;
    const unsigned char* in = nullptr; // what was read: in `inRoom`, or where the source holds it
    std::size_t inSize = 0;
    unsigned char* out = nullptr;     // where the chunks go: `outRoom`, or the sink's own memory
    unsigned char* inRoom = nullptr;  // batchBytes of the slot's own
    unsigned char* outRoom = nullptr; // the same
    std::array<bool, batchChunks> opened{}; // opening: each chunk's tag checked out
};

// What a container does with its batches. read() and write() are called one at a time and in
// the batches' order, work() from any thread at once for distinct chunks.
class BatchSteps {
public:
    // Fills `batch` (its `first` and rooms set) with the next input; false when the input ended
    // with the batch before, which was read whole (that one is then the last).
    virtual bool read(Batch& batch) = 0;
    // Seals or opens one chunk; `last` says whether it is the container's last.
    virtual void work(ChunkCipher& cipher, Batch& batch, std::size_t chunk, bool last) = 0;
    // Passes on a batch whose chunks are all done; false ends the call there.
    virtual bool write(Batch& batch) = 0;

protected:
    ~BatchSteps() = default;
};

class ChunkWorkers {
public:
    // `batchesAtMost`: how many batches the input can hold, where that is known, so that a short
    // one takes no more slots than it needs.
    ChunkWorkers(const Key& payloadKey, CipherDirection direction, BatchSteps& steps,
                 std::uint64_t batchesAtMost);
    ChunkWorkers(const ChunkWorkers&) = delete;
    ChunkWorkers& operator=(const ChunkWorkers&) = delete;
    // Wipes the slots' plaintext.
    ~ChunkWorkers();

    // Works until the last batch is written, write() ends the call or a step fails; the first
    // failure is raised here once every helper has left.
    void run();

    struct Storage;

private:
    struct Slot {
        Batch batch;
        std::size_t claimable = 0; // chunks that may be taken: all once the batch is decided
        std::size_t claimed = 0;
        std::size_t finished = 0;
        std::size_t plaintextUsed = 0; // bytes of its own room that held plaintext
    };

    void work();
    bool readNext(std::unique_lock<std::mutex>& lock);
    bool writeOldest(std::unique_lock<std::mutex>& lock);
    bool workOnAChunk(std::unique_lock<std::mutex>& lock, std::unique_ptr<ChunkCipher>& cipher);
    void waitForWork(std::unique_lock<std::mutex>& lock);
    void publish(Slot& slot);
    void offerHelpers();
    void fail(std::exception_ptr error);
    void end();
    static bool complete(const Slot& slot) {
        return slot.batch.decided && slot.finished == slot.batch.chunks;
    }

    const Key& key_;
    CipherDirection direction_;
    BatchSteps& steps_;
    std::size_t helpersWanted_;
    Storage* storage_ = nullptr;
    std::unique_ptr<unsigned char[]> ownStorage_; // when the calling thread's is in use
    std::vector<Slot> slots_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Slot*> free_;     // most recently used last: its memory is the warmest
    std::vector<Slot*> inFlight_; // read, in order; the first is the next to be written
    std::uint64_t nextChunk_ = 0; // the first chunk of the next batch to read
    std::uint64_t chunksRead_ = 0;
    std::size_t unclaimed_ = 0;
    std::size_t waiting_ = 0;
    std::size_t awake_ = 0; // threads in work() that are not waiting
    bool reading_ = false;
    bool writing_ = false;
    bool inputEnded_ = false;
    bool over_ = false;
    std::exception_ptr error_;
    // Counts every change that can give a waiting thread something to do, so that one looking
    // for work sees it without the lock.
    std::atomic<std::uint64_t> events_{0};

    // The reading thread's: helpers asked so far.
    std::vector<helpers::JobEnd> helpers_;
};

} // namespace veilnote::strong
