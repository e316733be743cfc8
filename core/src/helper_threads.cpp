#include "helper_threads.h"

#include "engine_counters.h"
#include "veilnote/core/thread_state.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace veilnote::helpers {
namespace {

struct Task {
    std::function<void()> job;
    std::shared_ptr<JobEnd::State> end;
};

// One parked thread and the task handed to it. Workers live as long as the process; at exit
// every job is over (each caller waits for its own), so all of them are parked on their own
// condition and none touches the pool again.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Task> task;
    std::atomic<bool> taskWaiting{false}; // task.has_value(), readable without the lock
};

// How long a worker that has just ended a job looks for the next one before it sleeps. Jobs come
// in pairs and runs of calls; a sleeping thread takes a system call to wake and a scheduler's
// delay to run, and a few microseconds of looking are cheaper than either.
constexpr auto lookForWorkFor = std::chrono::microseconds(50);

class Pool {
public:
    Pool() {
        // A child of fork has none of the parent's threads: it starts afresh, with a lock that
        // no other thread held at the moment of the fork.
        pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                       [] {
                           Pool& pool = instance();
                           pool.idle_.clear();
                           pool.threads_ = 0;
                           pool.mutex_.unlock();
                       });
    }

    static Pool& instance() {
        static Pool pool;
        return pool;
    }

    // Without `most`, a thread is always found or started.
    JobEnd run(std::function<void()> job, std::optional<std::size_t> most = std::nullopt) {
        Worker* worker = nullptr;
        bool start = false;
        {
            const std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                worker = idle_.back();
                idle_.pop_back();
            } else if (!most || threads_ < *most) {
                ++threads_;
                start = true;
            } else {
                return {};
            }
        }
        Task task{std::move(job), std::make_shared<JobEnd::State>()};
        JobEnd end(task.end);
        if (start) {
            // Owned by its thread, which parks for good once the process has no more work.
            auto owned = std::make_unique<Worker>();
            worker = owned.get();
            try {
                std::thread([this, owned = std::move(owned)] { serve(*owned); }).detach();
            } catch (...) {
                const std::lock_guard lock(mutex_);
                --threads_;
                throw;
            }
            ++tuning::threadsStarted;
        }
        {
            const std::lock_guard lock(worker->mutex);
            worker->task.emplace(std::move(task));
            worker->taskWaiting.store(true, std::memory_order_release);
        }
        worker->wake.notify_one();
        ++tuning::jobsStarted;
        return end;
    }

private:
    void serve(Worker& worker) {
        for (;;) {
            std::optional<Task> task;
            {
                const auto until = std::chrono::steady_clock::now() + lookForWorkFor;
                while (!worker.taskWaiting.load(std::memory_order_acquire) &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
                std::unique_lock lock(worker.mutex);
                worker.wake.wait(lock, [&] { return worker.task.has_value(); });
                task.emplace(std::move(*worker.task));
                worker.task.reset();
                worker.taskWaiting.store(false, std::memory_order_relaxed);
            }
            std::exception_ptr error;
            try {
                task->job();
            } catch (...) {
                error = std::current_exception();
            }
            task->job = nullptr; // what it holds goes before the caller hears of the end
            // What the cryptography library keeps for this thread (its error queue, say) goes
            // too: the thread outlives the library's own cleanup at exit, which frees only the
            // state of threads that have ended, and would leave this behind.
            releaseThreadState();
            {
                // Free again before the caller hears of the end, so that its next job finds
                // this thread rather than starting another.
                const std::lock_guard lock(mutex_);
                idle_.push_back(&worker);
            }
            const std::shared_ptr<JobEnd::State> end = std::move(task->end);
            task.reset();
            {
                const std::lock_guard lock(end->mutex);
                end->error = std::move(error);
                end->done = true;
            }
            end->ended.notify_all();
        }
    }

    std::mutex mutex_;
    std::vector<Worker*> idle_;
    std::size_t threads_ = 0; // started, parked or not
};

} // namespace

void JobEnd::wait() {
    if (!state_) {
        return;
    }
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->done; });
}

void JobEnd::get() {
    if (!state_) {
        return;
    }
    wait();
    std::exception_ptr error;
    {
        const std::lock_guard lock(state_->mutex);
        error = std::move(state_->error);
    }
    state_.reset();
    if (error) {
        std::rethrow_exception(error);
    }
}

JobEnd run(std::function<void()> job) {
    return Pool::instance().run(std::move(job));
}

JobEnd offer(std::function<void()> job, std::size_t most) {
    return Pool::instance().run(std::move(job), most);
}

} // namespace veilnote::helpers
