// One job on a second thread that trades pieces with the calling thread through a ring. The job's
// exception is kept and raised by join(). However the calling thread leaves, the thread is gone
// by the end of the object's life: the ring is abandoned first, so a job waiting on it returns.
#pragma once

#include "engine_counters.h"
#include "piece_ring.h"

#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

namespace veilnote {

class SideThread {
public:
    template <class Job>
    SideThread(PieceRing& ring, Job job)
        : ring_(ring), thread_([this, job = std::move(job)]() mutable {
              try {
                  job();
              } catch (...) {
                  error_ = std::current_exception();
              }
          }) {
        ++tuning::threadsStarted;
    }
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    ~SideThread() {
        if (thread_.joinable()) {
            ring_.abandon();
            thread_.join();
        }
    }

    // Waits for the job to end and raises its exception, if it had one.
    void join() {
        thread_.join();
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

    // For the calling thread once the job has abandoned the ring: raises the job's failure, or
    // `otherwise` should it have had none.
    [[noreturn]] void raiseFailure(const char* otherwise) {
        join();
        throw std::runtime_error(otherwise);
    }

private:
    PieceRing& ring_;
    std::exception_ptr error_;
    std::thread thread_; // last, so that everything the job touches exists before it starts
};

} // namespace veilnote
