// Threads beside the callers, parked between jobs and reused: starting a thread costs about as
// much as hashing a few hundred kilobytes (and much more under a sanitizer), and every call with
// a long body needs one or two.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace veilnote::helpers {

// The end of one job, as its caller sees it. The helper hands over the job's exception under the
// lock and keeps no reference to it, so the caller alone raises and releases it.
class JobEnd {
public:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr error;
    };

    JobEnd() = default;
    explicit JobEnd(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    // Waits until the job has ended.
    void wait();
    // Waits, then raises the job's exception if it had one. The handle is then empty, and both
    // calls return at once on an empty handle.
    void get();

private:
    std::shared_ptr<State> state_;
};

// Runs `job` on a free helper thread, starting one when none is free.
JobEnd run(std::function<void()> job);

// Runs `job` on a free helper thread, or on one started for it while the pool holds fewer than
// `most` threads; otherwise not at all, and the handle is empty. For help with work the caller
// can finish alone: it never makes the pool larger than that.
JobEnd offer(std::function<void()> job, std::size_t most);

} // namespace veilnote::helpers
