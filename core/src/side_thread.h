// One job on a helper thread that trades pieces with the calling thread through a ring. The job's
// exception is kept and raised by join(). However the calling thread leaves, the job is over by
// the end of the object's life: the ring is abandoned first, so a job waiting on it returns.
#pragma once

#include "helper_threads.h"
#include "piece_ring.h"
#include "veilnote/core/secret_stream.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace veilnote {

class SideThread {
public:
    // A job that drains the ring may start late, once there is something to drain (see start()):
    // a job that would only wait for its first piece costs a wake-up more.
    enum class Start { now, later };

    template <class Job>
    SideThread(PieceRing& ring, Job job, Start when = Start::now)
        : ring_(ring), job_(std::move(job)) {
        if (when == Start::now) {
            start();
        }
    }
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    ~SideThread() {
        if (done_.valid()) {
            ring_.abandon();
            done_.wait();
        }
    }

    // Starts the job unless it has started already.
    void start() {
        if (!started_) {
            started_ = true;
            done_ = helpers::run(std::move(job_));
        }
    }

    // Starts the job if it has not started, waits for it to end and raises its exception, if it
    // had one.
    void join() {
        start();
        done_.get();
    }

    // For the calling thread once the job has abandoned the ring: raises the job's failure, or
    // `otherwise` should it have had none.
    [[noreturn]] void raiseFailure(ContainerFault otherwise) {
        join();
        throw ContainerError(otherwise);
    }

private:
    PieceRing& ring_;
    std::function<void()> job_;
    bool started_ = false;
    helpers::JobEnd done_;
};

} // namespace veilnote
