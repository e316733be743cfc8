// Hashing beside the cipher: the caller fills slots of a fixed ring, works on them (encrypts or
// decrypts), and hands each on; a second thread runs SHA-256 over the handed slots in order and
// frees them again. Memory stays at the ring, whatever the size of the data.
#pragma once

#include "crypto_primitives.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace veilnote {

class HashPipeline {
public:
    static constexpr std::size_t slotCount = 4;

    struct Slot {
        std::vector<unsigned char> bytes;
        const unsigned char* hashFrom = nullptr;
        std::size_t hashLength = 0;
    };

    // The digest is updated only by the pipeline's thread until finish() returns.
    HashPipeline(Sha256& digest, std::size_t slotSize);
    HashPipeline(const HashPipeline&) = delete;
    HashPipeline& operator=(const HashPipeline&) = delete;
    // Stops and joins the thread, also when the call ends early or by an exception.
    ~HashPipeline();

    // The next slot to fill, once the thread has finished with it.
    Slot& acquire();
    // Hands the slot last acquired to the thread, to hash `length` bytes from `from` (inside it).
    void submit(const unsigned char* from, std::size_t length);
    // Waits until everything handed on is hashed; raises the hashing error if there was one.
    void finish();

private:
    void run();
    void stop();

    Sha256& digest_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t submitted_ = 0; // slots handed on so far
    std::size_t hashed_ = 0;    // slots hashed so far
    bool stopping_ = false;
    bool failed_ = false;
    std::thread thread_;
};

} // namespace veilnote
