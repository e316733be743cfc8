/*
 * Holds the process-wide settings for when the engine brings in more threads, and the counters its
 * tests read. The settings and counters are atomics, so threads may set and read them without a
 * lock.
 */
#include "veilnote/core/engine_tuning.h"

#include "engine_counters.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace veilnote::tuning {
namespace {
std::atomic<std::uint64_t> threshold{defaultParallelHashThreshold};

// The cores this process may run on (taskset, cgroups' cpusets), not merely those the machine has.
std::size_t coresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max<std::size_t>(1, static_cast<std::size_t>(CPU_COUNT(&set)));
    }
    // hardware_concurrency() may return 0 when the count is unknown; a result of at least 1 keeps
    // the subtraction in defaultChunkHelperThreads() from wrapping round.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::atomic<std::size_t>& chunkHelpers() {
    static std::atomic<std::size_t> count{defaultChunkHelperThreads()};
    return count;
}
} // namespace

std::atomic<std::uint64_t> threadsStarted{0};
std::atomic<std::uint64_t> jobsStarted{0};

void setParallelHashThreshold(std::uint64_t bytes) {
    threshold = bytes;
}
std::uint64_t parallelHashThreshold() {
    return threshold;
}
std::size_t defaultChunkHelperThreads() {
    // One core is left for the calling thread: 8 cores give 7 helpers, 1 core gives none. Worked
    // out once, so later affinity changes go unnoticed.
    static const std::size_t helpers = coresAvailable() - 1;
    return helpers;
}
void setChunkHelperThreads(std::size_t count) {
    chunkHelpers() = count;
}
std::size_t chunkHelperThreads() {
    return chunkHelpers();
}
std::uint64_t helperThreadsStarted() {
    return threadsStarted;
}
std::uint64_t helperJobsStarted() {
    return jobsStarted;
}

} // namespace veilnote::tuning
