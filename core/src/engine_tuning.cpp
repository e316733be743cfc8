/*
 * Keeps one process-wide threshold and two running counts in atomics, so threads read and change
 * them without a lock.
 */
#include "veilnote/core/engine_tuning.h"

#include "engine_counters.h"

#include <atomic>

namespace veilnote::tuning {
namespace {
std::atomic<std::uint64_t> threshold{defaultParallelHashThreshold};
} // namespace

// Outside the unnamed namespace, because the thread-starting code increments these directly.
std::atomic<std::uint64_t> threadsStarted{0};
std::atomic<std::uint64_t> jobsStarted{0};

void setParallelHashThreshold(std::uint64_t bytes) {
    threshold = bytes;
}
std::uint64_t parallelHashThreshold() {
    return threshold;
}
std::uint64_t helperThreadsStarted() {
    return threadsStarted;
}
std::uint64_t helperJobsStarted() {
    return jobsStarted;
}

} // namespace veilnote::tuning
